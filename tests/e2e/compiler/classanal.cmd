# -A: only the library files that main reaches are parsed, a method of a
# superclass pulls in the superclass's file, a builtin's call is never
# noted (a file claims a procedure named write), a bundle without its first
# line is refused, and -nA translates everything.
cat >l1.qnt <<'P'
procedure a1(x)
   return a2(x) * 10
end
P
cat >l2.qnt <<'P'
procedure a2(x)
   return x + 1
end
P
for n in 3 4 5 6; do printf 'procedure unused%s()\n   return %s\nend\n' $n $n >l$n.qnt; done
printf 'procedure write2()\n   return 0\nend\n' >w.qnt
cat >k.qnt <<'P'
invocable "S_m"
record K__state(__s, __m, v)
record K__methods(m)
global K__oprec

procedure knew()
   local x
   K__oprec := K__methods(proc("S_m"))
   x := K__state(&null, K__oprec, 5)
   x.__s := x
   return x.m()
end
P
cat >s.qnt <<'P'
procedure S_m(self)
   return self.v * 3
end
P
cat >main2.qnt <<'P'
procedure main()
   write("knew() = ", knew())
end
P
bundle() {
    echo "firstperi:l1.qnt"
    for f in "$1" l1 l2 l3 l4 l5 l6 w k s; do
        echo "f:$f.qnt $f.qnt"
        case $f in
        l1) echo "p:a1" ;;
        l2) echo "p:a2" ;;
        l[3-6]) echo "p:unused${f#l}" ;;
        w) echo "p:write" ;;
        k) printf 'p:knew\nC:K\ns:S\n' ;;
        s) echo "p:S_m" ;;
        *) echo "p:main" ;;
        esac
    done
    echo "e"
}
bundle classanal >lib.bndl
bundle main2 >lib2.bndl
libs="l1.qnt l2.qnt l3.qnt l4.qnt l5.qnt l6.qnt w.qnt k.qnt s.qnt"
echo "== main reaches two library files"
"$BIN/qentc" -s -v 2 -A lib.bndl -o prog classanal.qnt $libs 2>/dev/null && ./prog
echo "== a method of the superclass"
"$BIN/qentc" -s -v 2 -A lib2.bndl -o prog2 main2.qnt $libs 2>/dev/null && ./prog2
echo "== no first line"
echo "f:classanal.qnt classanal.qnt" >bad.bndl
"$BIN/qentc" -s -A bad.bndl -o prog3 classanal.qnt l1.qnt l2.qnt && ./prog3
echo "== -nA"
echo "library files read: $("$BIN/qentc" -v 2 -nA -A lib.bndl -c classanal.qnt $libs 2>&1 | grep -c '^l[0-9].qnt:$')"
echo "Parsed lines: $("$BIN/qentc" -s -v 2 -nA -A lib.bndl -c classanal.qnt $libs 2>/dev/null | grep -c Parsed)"
