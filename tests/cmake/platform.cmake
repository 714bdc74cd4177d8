add_executable(platform_test ${CMAKE_CURRENT_SOURCE_DIR}/platform_test.cpp)
target_link_libraries(platform_test PRIVATE platform_headless platform test_support GTest::gtest_main)
gtest_discover_tests(platform_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
