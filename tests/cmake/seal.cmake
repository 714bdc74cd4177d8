add_executable(seal_test ${CMAKE_CURRENT_SOURCE_DIR}/seal_test.cpp)
target_link_libraries(seal_test PRIVATE runtime_seal test_support GTest::gtest_main)
pelvan37_seal(seal_test)
gtest_discover_tests(seal_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
