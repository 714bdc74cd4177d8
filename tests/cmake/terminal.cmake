# The terminal host: its key decoder and frame encoder against libvterm, the host itself on a
# pseudo-terminal, and pelvan37 end to end in tmux.
if(TARGET platform_terminal)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
  add_library(terminal_vterm STATIC ${CMAKE_CURRENT_SOURCE_DIR}/terminal_vterm.cpp)
  target_link_libraries(terminal_vterm PUBLIC PkgConfig::VTERM platform)

  add_executable(terminal_test ${CMAKE_CURRENT_SOURCE_DIR}/terminal_test.cpp)
  target_link_libraries(terminal_test PRIVATE platform_terminal platform_headless platform terminal_vterm GTest::gtest_main)
  gtest_discover_tests(terminal_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

  # The host on a pseudo-terminal: its own binding of the Host functions, no other host.
  add_executable(terminal_host_test ${CMAKE_CURRENT_SOURCE_DIR}/terminal_host_test.cpp)
  target_link_libraries(terminal_host_test PRIVATE platform_terminal platform terminal_vterm GTest::gtest_main util)
  gtest_discover_tests(terminal_host_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
endif()
