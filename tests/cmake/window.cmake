# The window host: in process on SDL's dummy video driver, and pelvan37 end to end under Xvfb.
if(TARGET host_window)
  add_executable(window_test ${CMAKE_CURRENT_SOURCE_DIR}/window_test.cpp)
  target_link_libraries(window_test PRIVATE host_window platform GTest::gtest_main)
  gtest_discover_tests(window_test DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 120 ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")

  if(TARGET pelvan37)
    add_test(NAME window_e2e
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window/run.sh $<TARGET_FILE:pelvan37> ${PELVAN37_DATA_FILE})
    set_tests_properties(window_e2e PROPERTIES TIMEOUT 180)
    # A drag copies the cells' text, and requestors that cannot be answered cost nothing;
    # exits 77 without xclip.
    pkg_check_modules(REQUESTOR_X11 IMPORTED_TARGET x11)
    add_executable(window_requestor ${CMAKE_CURRENT_SOURCE_DIR}/window_requestor.cpp)
    target_link_libraries(window_requestor PRIVATE PkgConfig::REQUESTOR_X11)
    add_test(NAME window_copy
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window/copy.sh $<TARGET_FILE:pelvan37> ${PELVAN37_DATA_FILE}
              $<TARGET_FILE:window_requestor>)
    set_tests_properties(window_copy PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
    # The first window's size and place on small and large screens, with and without a window
    # manager: one test a manager, each on X servers of its own, side by side.
    foreach(manager none openbox twm)
      add_test(NAME window_fit.${manager}
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window/fit.sh $<TARGET_FILE:pelvan37> ${PELVAN37_DATA_FILE}
                ${PROJECT_BINARY_DIR}/packaging/org.pelvan37.reader.desktop ${manager})
      set_tests_properties(window_fit.${manager} PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
    endforeach()
    # Without a terminal, a failed check is told in a box as well.
    add_test(NAME window_alert
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window/alert.sh $<TARGET_FILE:pelvan37> ${PELVAN37_BUILD_DATA_DIR})
    set_tests_properties(window_alert PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
    add_executable(window_silent_display ${CMAKE_CURRENT_SOURCE_DIR}/window_silent_display.cpp)
    # One test a part, so that they run side by side.
    foreach(phase silent signals input)
      add_test(NAME window_faults.${phase}
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window/faults.sh $<TARGET_FILE:pelvan37>
                $<TARGET_FILE:window_silent_display> ${PELVAN37_EXPECTED_SIZE} ${phase})
      set_tests_properties(window_faults.${phase} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77)
    endforeach()
    # Variables that name code to load: a marker library in each one's place never runs.
    add_library(window_marker MODULE ${CMAKE_CURRENT_SOURCE_DIR}/window_marker.cpp)
    add_test(NAME window_environment
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window/environment.sh $<TARGET_FILE:pelvan37>
              $<TARGET_FILE:window_marker> ${PELVAN37_DATA_FILE})
    set_tests_properties(window_environment PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
    add_test(NAME window_outside
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window/outside.sh $<TARGET_FILE:pelvan37> ${PELVAN37_DATA_FILE})
    set_tests_properties(window_outside PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
    if(PELVAN37_SANITIZE)
      # System libraries behind SDL keep memory to the end; the full unwind finds their frames.
      set_tests_properties(window_e2e window_faults.silent window_faults.signals window_faults.input window_copy window_outside window_fit.none window_fit.openbox window_fit.twm window_alert window_environment PROPERTIES ENVIRONMENT
        "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp:print_suppressions=0;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0")
    endif()
  endif()
endif()
