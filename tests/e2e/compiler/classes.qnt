# Objects of classes laid out by the naming conventions, compiled: methods
# called as o.m(x) get the object first, a subclass's methods record holds
# a method of its superclass, a plain record whose field holds a procedure
# is called without a self, both also applied to lists, and the class's
# operations global comes after a procedure with statics.
record Point__state(__s, __m, x, y)
record Point__methods(move, show)
record Point3__state(__s, __m, x, y, z)
record Point3__methods(move, show, lift)
record plain(show, x)

procedure counter()
   static n
   initial n := 0
   return n +:= 1
end

global Point__oprec, Point3__oprec

procedure Point_move(self, dx, dy)
   self.x +:= dx
   self.y +:= \dy
   return self
end
procedure Point_show(self)
   write(classname(self), " at ", self.x, ",", self.y, " (call ", counter(), ")")
end
procedure Point3_lift(self, dz)
   self.z +:= dz
   return self.z
end
procedure shown(x) ; write("plain record: ", x) ; return "plain" ; end

procedure main()
   local p, q, r, o
   Point__oprec := Point__methods(Point_move, Point_show)
   Point3__oprec := Point3__methods(Point_move, Point_show, Point3_lift)
   p := Point__state(&null, Point__oprec, 1, 2)
   p.__s := p
   q := Point3__state(&null, Point3__oprec, 0, 0, 5)
   q.__s := q
   p.show()
   p.move(3)
   p.move(1, 1).show()
   q.move(2, 2)
   write("lifted to ", q.lift(4))
   q.show()
   r := plain(shown, 9)
   write("applied: ", q.lift ! [1], " ", image(r.show ! ["applied"]))
   every o := p | r do write("-> ", image(o.show(o.x)))
   &error := 1
   p.nothing(1) | write("no method: ", &errornumber)
end
