add_executable(scroller_test ${CMAKE_CURRENT_SOURCE_DIR}/scroller_test.cpp)
target_link_libraries(scroller_test PRIVATE scroller runtime host_headless platform GTest::gtest_main)
gtest_discover_tests(scroller_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
