add_executable(driver_test ${CMAKE_CURRENT_SOURCE_DIR}/driver_test.cpp)
target_link_libraries(driver_test PRIVATE sim test_support GTest::gtest_main)
pelvan37_seal(driver_test)
gtest_discover_tests(driver_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)
