# type and image of records: the type is the record's name, the image
# names the record, its serial number and its field values, for records of
# several types and the fields that hold other structures.
record point(x, y)
record empty()
record node(value, tail)

procedure main()
   p := point(1, "two")
   q := point()
   e := empty()
   n := node(3, node(4))
   every r := p | q | e | n do
      write(type(r), ": ", image(r))
   write("type of a field: ", type(p.y), ", of its constructor: ", type(point))
   write("image of the constructor: ", image(point))
   n.tail.tail := n
   write("a cycle: ", image(n))
   write("a field reference: ", image(p.x))
end
