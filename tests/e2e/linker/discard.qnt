# What nothing reachable from main or an invocable name uses is dropped:
# procedures, records, globals (the builtins they alone used silently).
invocable "kept_by_name"
record used(a)
record unused(b)
global g_used, g_unused

procedure main()
   g_used := used(1)
   write(g_used.a)
end

procedure kept_by_name()
   return
end

procedure dropped()
   g_unused := unused(2)
   return reverse("abc")
end
