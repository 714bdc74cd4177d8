# The program's promise under faults, signals and hostile bytes: in process on the simulator,
# and end to end under valgrind, strace and tmux.
add_executable(reliability_test ${CMAKE_CURRENT_SOURCE_DIR}/reliability_test.cpp)
target_link_libraries(reliability_test PRIVATE sim test_support GTest::gtest_main)
if(PELVAN37_SANITIZE)
  target_compile_definitions(reliability_test PRIVATE PELVAN37_SANITIZED)
endif()
pelvan37_seal(reliability_test)
gtest_discover_tests(reliability_test TEST_PREFIX "reliability." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 600)

# The whole program on the test's own host, which acts between the data check and the open.
add_executable(reliability_host_test ${CMAKE_CURRENT_SOURCE_DIR}/reliability_host_test.cpp)
target_link_libraries(reliability_host_test PRIVATE driver platform test_support GTest::gtest_main)
pelvan37_seal(reliability_host_test)
gtest_discover_tests(reliability_host_test TEST_PREFIX "reliability." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

# valgrind cannot run a sanitizer build; elsewhere a missing tool skips the test.
if(NOT PELVAN37_SANITIZE)
  add_test(NAME reliability.valgrind
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reliability/valgrind.sh $<TARGET_FILE:pelvan37-sim> ${PELVAN37_DATA_FILE})
  set_tests_properties(reliability.valgrind PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
endif()
add_test(NAME reliability.strace
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reliability/strace.sh $<TARGET_FILE:pelvan37-sim> ${PELVAN37_DATA_FILE})
set_tests_properties(reliability.strace PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)

# pelvan37 on the terminal host: hostile bytes through a real terminal (libvterm) on a
# pseudo-terminal, and in tmux under signals in random order and timing, every signal that
# ends or stops a process, a file grown under the pager, and a shell's job control.
pkg_check_modules(RELIABILITY_VTERM IMPORTED_TARGET vterm)
if(TARGET pelvan37 AND TARGET host_terminal AND RELIABILITY_VTERM_FOUND)
  add_executable(reliability_terminal_test ${CMAKE_CURRENT_SOURCE_DIR}/reliability_terminal_test.cpp)
  target_link_libraries(reliability_terminal_test PRIVATE sim test_support PkgConfig::RELIABILITY_VTERM util GTest::gtest_main)
  target_compile_definitions(reliability_terminal_test PRIVATE
    PELVAN37_BINARY="$<TARGET_FILE:pelvan37>" PELVAN37_EXPECTED_SIZE=${PELVAN37_EXPECTED_SIZE})
  add_dependencies(reliability_terminal_test pelvan37)
  pelvan37_seal(reliability_terminal_test)
  gtest_discover_tests(reliability_terminal_test TEST_PREFIX "reliability." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
endif()
if(TARGET pelvan37 AND TARGET host_terminal)
  add_executable(reliability_shell ${CMAKE_CURRENT_SOURCE_DIR}/reliability_shell.cpp)
  add_test(NAME reliability.signals
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reliability/signals.sh $<TARGET_FILE:pelvan37>
            $<TARGET_FILE:reliability_shell> ${PELVAN37_DATA_FILE})
  set_tests_properties(reliability.signals PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
  add_test(NAME reliability.long_read
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reliability/long_read.sh $<TARGET_FILE:pelvan37>
            $<TARGET_FILE:reliability_shell> ${PELVAN37_DATA_FILE})
  set_tests_properties(reliability.long_read PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  # The signal table once in each phase, the two side by side.
  foreach(phase IN ITEMS banner pager)
    add_test(NAME reliability.signal_table.${phase}
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reliability/signal_table.sh $<TARGET_FILE:pelvan37>
              $<TARGET_FILE:reliability_shell> ${PELVAN37_DATA_FILE} ${phase})
    set_tests_properties(reliability.signal_table.${phase} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  endforeach()
  add_test(NAME reliability.job_control
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reliability/job_control.sh $<TARGET_FILE:pelvan37> ${PELVAN37_DATA_FILE})
  set_tests_properties(reliability.job_control PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  add_test(NAME reliability.hostile_tmux
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reliability/hostile.sh $<TARGET_FILE:pelvan37>
            $<TARGET_FILE:reliability_shell> ${PELVAN37_EXPECTED_SIZE})
  set_tests_properties(reliability.hostile_tmux PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()

# pelvan37 in its window under Xvfb: a long read under the pager still ends at once.
if(TARGET pelvan37 AND TARGET host_window)
  add_test(NAME reliability.window_long_read
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reliability/window_long_read.sh $<TARGET_FILE:pelvan37> ${PELVAN37_DATA_FILE})
  set_tests_properties(reliability.window_long_read PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  if(PELVAN37_SANITIZE)
    # System libraries behind SDL keep memory to the end; the full unwind finds their frames.
    set_tests_properties(reliability.window_long_read PROPERTIES ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp:print_suppressions=0;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0")
  endif()
endif()
