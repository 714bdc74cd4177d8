# The pager's tests, one file a part (reader, line index, pager, whole runs): they run the program
# itself through the simulator, so the executable is sealed.
add_executable(pager_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/line_index_test.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/pager_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/sim_run_test.cpp)
target_link_libraries(pager_test PRIVATE sim test_support GTest::gtest_main)
target_compile_definitions(pager_test PRIVATE PELVAN37_DATA_FILE="${PROJECT_SOURCE_DIR}/data/Pelvan37.Dat")
pelvan37_seal(pager_test)
gtest_discover_tests(pager_test TEST_PREFIX "pager." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)
