# GMP is the oracle of the large-integer tests; the run time never links it.
target_link_libraries(unit_runtime PRIVATE gmp)
