# The inference tests compile small programs against the build's data base.
target_compile_definitions(unit_compiler PRIVATE VQ_TEST_RT_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(unit_compiler rt)
