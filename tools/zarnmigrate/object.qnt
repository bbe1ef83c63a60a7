# The root of the class library's classes.
#
# The translator has no class syntax, so every class here is spelled the way
# the run time recognises classes: for a class C, the record C__state holds
# an instance (its first field __s the instance itself, its second __m the
# methods vector, then the members), the record C__methods the methods
# vector, the global C__oprec the one shared vector, and the procedure C_m
# each method m, which receives the instance as its first parameter.  A call
# o.m(x) finds m in o's vector and passes o first.  A subclass's state holds
# its base's members as well, and its vector holds the inherited procedures
# in the slots it does not override, so that a base class's own calls through
# self reach the subclass's methods.

record Object__state(__s, __m)
record Object__methods(get_class_name)
global Object__oprec

procedure Object()
   local self
   initial Object__oprec := Object__methods(Object_get_class_name)
   self := Object__state(&null, Object__oprec)
   self.__s := self
   return self
end

# The name of the instance's class, which the encoder writes for it.
procedure Object_get_class_name(self)
   return classname(self)
end
