# The program's promise under faults, signals and hostile bytes: in process on the simulator,
# and end to end under valgrind, strace and tmux.
add_executable(reliability_test ${CMAKE_CURRENT_SOURCE_DIR}/reliability_test.cpp)
target_link_libraries(reliability_test PRIVATE sim test_support GTest::gtest_main)
if(PELVAN37_SANITIZE)
  target_compile_definitions(reliability_test PRIVATE PELVAN37_SANITIZED)
endif()
pelvan37_seal(reliability_test)
gtest_discover_tests(reliability_test TEST_PREFIX "reliability." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 600)
