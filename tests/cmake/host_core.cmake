# The host core the hosts share, and the frame rule beside the VGA scan-out.
add_executable(host_core_test ${CMAKE_CURRENT_SOURCE_DIR}/host_core_test.cpp)
target_link_libraries(host_core_test PRIVATE host_core platform GTest::gtest_main)
gtest_discover_tests(host_core_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)
