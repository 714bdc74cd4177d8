# The shipped issue itself: DOS text form, size, title page and table of contents.
add_executable(document_test ${CMAKE_CURRENT_SOURCE_DIR}/document_test.cpp)
target_link_libraries(document_test PRIVATE GTest::gtest_main)
target_compile_definitions(document_test PRIVATE
    PELVAN37_DATA_FILE="${PROJECT_SOURCE_DIR}/data/Pelvan37.Dat")
gtest_discover_tests(document_test)
