# The terminal host: its key decoder and frame encoder against libvterm, the host itself on a
# pseudo-terminal, and pelvan37 end to end in tmux.
if(TARGET host_terminal)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
  add_library(terminal_vterm STATIC ${CMAKE_CURRENT_SOURCE_DIR}/terminal_vterm.cpp)
  target_link_libraries(terminal_vterm PUBLIC PkgConfig::VTERM platform)

  add_executable(terminal_test ${CMAKE_CURRENT_SOURCE_DIR}/terminal_test.cpp)
  target_link_libraries(terminal_test PRIVATE host_terminal host_headless driver platform terminal_vterm GTest::gtest_main)
  gtest_discover_tests(terminal_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

  # The host on a pseudo-terminal: its own binding of the Host functions, no other host.
  add_executable(terminal_host_test ${CMAKE_CURRENT_SOURCE_DIR}/terminal_host_test.cpp)
  target_link_libraries(terminal_host_test PRIVATE host_terminal platform terminal_vterm GTest::gtest_main util)
  gtest_discover_tests(terminal_host_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

  # The host in process on a made-up terminal whose every call can fail, on a fake clock.
  add_executable(terminal_os_test ${CMAKE_CURRENT_SOURCE_DIR}/terminal_os_test.cpp)
  target_link_libraries(terminal_os_test PRIVATE host_terminal platform GTest::gtest_main)
  gtest_discover_tests(terminal_os_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

  # pelvan37 itself in tmux; each script guards its own waits, and exits 77 without tmux.
  if(TARGET pelvan37)
    foreach(script IN ITEMS pager signals suspend resize rows24)
      add_test(NAME terminal_tmux_${script}
               COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal/${script}.sh $<TARGET_FILE:pelvan37>
                       $<TARGET_FILE:pelvan37-sim> ${PELVAN37_DATA_FILE} ${PROJECT_SOURCE_DIR}/platform/data/cp437-unicode.txt)
      set_tests_properties(terminal_tmux_${script} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
    endforeach()
    # From a folder without the data file; skipped where an installed copy would be found.
    add_test(NAME terminal_tmux_first_run
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal/first_run.sh $<TARGET_FILE:pelvan37>
                     $<TARGET_FILE:pelvan37-sim> ${PELVAN37_DATA_FILE} ${PROJECT_SOURCE_DIR}/platform/data/cp437-unicode.txt
                     ${PELVAN37_BUILD_DATA_DIR})
    set_tests_properties(terminal_tmux_first_run PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  endif()
endif()
