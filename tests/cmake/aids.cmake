# The reading aids: the contents table, go to a line, typed keys, the issue as text; and
# pelvan37's options for them, end to end.
add_executable(aids_test ${CMAKE_CURRENT_SOURCE_DIR}/aids_test.cpp)
target_link_libraries(aids_test PRIVATE reading_aids sim test_support GTest::gtest_main)
target_compile_definitions(aids_test PRIVATE PELVAN37_DATA_FILE="${PROJECT_SOURCE_DIR}/data/Pelvan37.Dat")
pelvan37_seal(aids_test)
gtest_discover_tests(aids_test TEST_PREFIX "aids." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)
