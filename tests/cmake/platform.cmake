add_executable(platform_test ${CMAKE_CURRENT_SOURCE_DIR}/platform_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/pc_tables_test.cpp)
target_link_libraries(platform_test PRIVATE host_headless platform test_support GTest::gtest_main)
gtest_discover_tests(platform_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

add_executable(headless_test ${CMAKE_CURRENT_SOURCE_DIR}/headless_test.cpp)
target_link_libraries(headless_test PRIVATE host_headless platform GTest::gtest_main)
gtest_discover_tests(headless_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
