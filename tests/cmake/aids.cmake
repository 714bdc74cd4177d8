# The reading aids: the contents table, go to a line, typed keys, the issue as text; and
# pelvan37's options for them, end to end.
add_executable(aids_test ${CMAKE_CURRENT_SOURCE_DIR}/aids_test.cpp)
target_link_libraries(aids_test PRIVATE reading_aids sim test_support GTest::gtest_main)
target_compile_definitions(aids_test PRIVATE PELVAN37_DATA_FILE="${PROJECT_SOURCE_DIR}/data/Pelvan37.Dat")
pelvan37_seal(aids_test)
gtest_discover_tests(aids_test TEST_PREFIX "aids." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

if(TARGET pelvan37)
  add_test(NAME aids_cli
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/aids/cli.sh $<TARGET_FILE:pelvan37> ${PELVAN37_DATA_FILE}
                   ${PROJECT_SOURCE_DIR}/platform/data/cp437-unicode.txt ${PELVAN37_BUILD_DATA_DIR})
  set_tests_properties(aids_cli PROPERTIES TIMEOUT 120)
endif()

# Each article reached with --line in tmux; exits 77 without tmux.
if(TARGET pelvan37 AND TARGET host_terminal)
  add_test(NAME aids_tmux_articles
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/aids/articles.sh $<TARGET_FILE:pelvan37> $<TARGET_FILE:pelvan37-sim>
                   ${PELVAN37_DATA_FILE} ${PROJECT_SOURCE_DIR}/platform/data/cp437-unicode.txt)
  set_tests_properties(aids_tmux_articles PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
endif()

# --resume twice in a row, stored places that do not fit, no file touched without it, --find;
# exits 77 without tmux.
if(TARGET pelvan37 AND TARGET host_terminal)
  add_test(NAME aids_tmux_resume
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/aids/resume.sh $<TARGET_FILE:pelvan37> $<TARGET_FILE:pelvan37-sim>
                   ${PELVAN37_DATA_FILE} ${PROJECT_SOURCE_DIR}/platform/data/cp437-unicode.txt)
  set_tests_properties(aids_tmux_resume PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
endif()

# The aids drawn over the picture: the find prompt, the mark, the notes, the help, the keys they take.
add_executable(overlay_test ${CMAKE_CURRENT_SOURCE_DIR}/overlay_test.cpp)
target_link_libraries(overlay_test PRIVATE reading_aids sim test_support GTest::gtest_main)
target_compile_definitions(overlay_test PRIVATE PELVAN37_DATA_FILE="${PROJECT_SOURCE_DIR}/data/Pelvan37.Dat")
pelvan37_seal(overlay_test)
gtest_discover_tests(overlay_test TEST_PREFIX "aids." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)

# The find prompt, n, N and the help in tmux at 80x25 and 80x24, and in the window under Xvfb;
# each exits 77 without its tools.
if(TARGET pelvan37 AND TARGET host_terminal)
  add_test(NAME aids_tmux_overlay
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/aids/overlay.sh $<TARGET_FILE:pelvan37> $<TARGET_FILE:pelvan37-sim>
                   ${PELVAN37_DATA_FILE} ${PROJECT_SOURCE_DIR}/platform/data/cp437-unicode.txt)
  set_tests_properties(aids_tmux_overlay PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
endif()
if(TARGET pelvan37 AND TARGET host_window)
  add_test(NAME aids_window_overlay
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/aids/overlay_window.sh $<TARGET_FILE:pelvan37> ${PELVAN37_DATA_FILE})
  set_tests_properties(aids_window_overlay PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77 COST 9)  # among the longest: started early
endif()
