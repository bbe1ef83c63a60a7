# Database connections through ODBC: open, sql, the rows fetch gives as
# records (integers, reals, text of any length, SQL NULL), fetch of one
# column as a variable, the row count, the catalogue and driver records,
# close, and the errors of each; the connection left open is closed at
# the end of the program.
procedure main()
   &error := -1
   open("vqtest", "o") | write("open with too few arguments: ", &errornumber)
   open("vqtest", "o", 1, []) | write("a list as the password: ", &errornumber)
   open("nosuch", "o", "", "") | write("unknown data source: ", &errornumber)
   db := open("vqtest", "o", "", "") | stop("no connection: ", &errortext)
   write(type(db), " ", *db)

   write("create: ", sql(db, "create table t (a integer primary key, b varchar(50000), c real)"))
   every sql(db, "insert into t values (" || ("11, 'x', 1.5" | "12, 'yy', 2.25") || ")")
   sql(db, "select a, b, c from t order by a")
   while r := fetch(db) do write(r.a, " ", r.b, " ", r.c, " ", type(r.a), " ", type(r.c))
   write("after the last row: ", &errornumber, " ", &errortext)

   sql(db, "insert into t values (13, NULL, NULL)")
   sql(db, "select a, b, c from t where a = 13")
   r := fetch(db)
   write("NULL columns: ", image(r.b), " ", image(r.c))
   sql(db, "insert into t values (14, '" || repl("z", 40000) || "', 0)")
   sql(db, "select b from t where a = 14")
   s := fetch(db).b
   write("long text: ", *s, " ", if s == repl("z", 40000) then "whole" else "damaged")
   sql(db, "insert into t values (15, '', 0)")
   sql(db, "select b from t where a = 15")
   write("empty text: ", image(fetch(db).b))

   write("update of no row: ", sql(db, "update t set b = 'q' where a = 99"))
   write("update of two rows: ", sql(db, "update t set c = 7 where a < 13"), ", *db ", *db)

   sql(db, "select a, b from t order by a")
   write("fetch(db, \"b\"): ", fetch(db, "b"))
   write("assigned: ", fetch(db, "b") := "changed")
   fetch(db, "nosuch") | write("an unknown column fails")
   write("the row after it: ", fetch(db).a)

   sql(db, "select 1 as " || repl("n", 130))
   write("long column name: ", *fieldnames(fetch(db)))

   sql(db, "select nonsense from nowhere") | write("bad statement: ", &errornumber, " ", &errortext)
   sql(db, []) | write("a list as the statement: ", &errornumber)

   every r := !dbtables(db) do write("table ", r.name, " ", r.type)
   every r := !dbcolumns(db, "t") do
      write("column ", r.colname, " ", r.typename, " ", image(r.nullable), " ", type(r.datatype))
   every r := !dbkeys(db, "t") do write("key ", r.col, " ", r.seq)
   dbcolumns(db) | write("dbcolumns without a table: ", &errornumber)
   write("dbproduct: ", dbproduct(db).name)
   d := dbdriver(db)
   write("dbdriver: ", *d, " ", type(d.name), " ", d.dsn)
   l := dblimits(db)
   write("dblimits: ", *l, " ", type(l.maxcolnamelen), " ", type(l.maxrowsizelong))

   every f := (3 | &input) do {
      sql(f, "select 1") | write("sql of ", image(f), ": ", &errornumber)
      dbtables(f) | write("dbtables of ", image(f), ": ", &errornumber)
   }
   (*&input) | write("*&input: ", &errornumber)
   write("close: ", close(db))
   sql(db, "select 1") | write("sql after close: ", &errornumber)

   # Opened with a table: dbcolumns and dbkeys take it by default.
   db2 := open("vqtest", "o", "t", "", "") | stop("no second connection")
   every r := !dbcolumns(db2) do writes(" ", r.colname)
   write()
   every r := !dbkeys(db2) do write("key of the default table: ", r.col)
   sql(db2, "select count(*) as n from t")
   write("rows: ", fetch(db2, "n"))

   # Threads with connections of their own, while the main thread collects.
   T := []
   every 1 to 4 do put(T, spawn(create reader()))
   every 1 to 20 do collect()
   writes("threads counted:")
   every writes(" ", <<@ !T)
   write()
end

procedure reader()
   local db, n
   db := open("vqtest", "o", "", "") | return "no connection"
   every 1 to 20 do {
      sql(db, "select count(*) as n from t")
      n := fetch(db, "n")
      sql(db, "select bogus") & return "a bad statement ran"
      &errornumber = 1108 | return "wrong error " || &errornumber
   }
   close(db)
   return n
end
