# Nesting deeper than fixed stacks of 20 loops, 9 cases and 9 creates
# would hold: 21 loops with a next and a break in the innermost, 10 cases
# and 10 creates, each inside the one before.
procedure main()
   while a do while a do while a do while a do while a do while a do while a do
   while a do while a do while a do while a do while a do while a do while a do
   while a do while a do while a do while a do while a do while a do
   every a do { next; break }
   case 1 of { 1: case 2 of { 2: case 3 of { 3: case 4 of { 4: case 5 of {
      5: case 6 of { 6: case 7 of { 7: case 8 of { 8: case 9 of { 9: case 10 of {
      default: x } } } } } } } } } }
   c := create create create create create create create create create create x
end
