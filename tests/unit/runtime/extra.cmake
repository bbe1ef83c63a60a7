# GMP is the oracle of the large-integer tests; the run time never links it.
target_link_libraries(unit_runtime PRIVATE gmp)
# The font tests see only the faces the end-to-end tests see.
target_compile_definitions(unit_runtime PRIVATE VQ_TEST_FONTS_CONF="${CMAKE_CURRENT_SOURCE_DIR}/fonts/fonts.conf")
