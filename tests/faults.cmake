# The fault library that tests preload into the built program (tests/faults/faults.h). It is
# built without sanitizers: it only passes calls on, and goes in front of their runtime.
add_library(orvanta_test_faults SHARED ${CMAKE_CURRENT_SOURCE_DIR}/faults/faults.cpp)
orvanta_test_defaults(orvanta_test_faults)
target_compile_options(orvanta_test_faults PRIVATE -fno-sanitize=all)
target_link_options(orvanta_test_faults PRIVATE -fno-sanitize=all)
target_link_libraries(orvanta_test_faults PRIVATE ${CMAKE_DL_LIBS})
