# platform_window: the SDL2 window host, built into a module of its own (programs/) that only a
# run in a window loads. Only this host links SDL2; without SDL2 pelvan37 is a terminal program.
if(PELVAN37_WINDOW)
  find_package(SDL2 CONFIG)
  # The connection SDL opens: slept on and flushed directly, and the CPU path's pixels shared with the server.
  pkg_check_modules(WINDOW_X11 IMPORTED_TARGET x11 x11-xcb xcb xcb-shm)
  if(NOT SDL2_FOUND OR NOT WINDOW_X11_FOUND)
    message(STATUS "SDL2 or the X libraries (x11-xcb, xcb-shm) not found: pelvan37 is built for the terminal only (no window host)")
  endif()
else()
  message(STATUS "PELVAN37_WINDOW is OFF: pelvan37 is built for the terminal only (no window host)")
endif()
if(PELVAN37_WINDOW AND SDL2_FOUND AND WINDOW_X11_FOUND)
  add_library(platform_window OBJECT window.cpp window_display.cpp window_draw.cpp window_keys.cpp window_scale.cpp window_x11.cpp
                                     window_audio.cpp)
  # Code for a shared module, exporting only its entry; it reaches the PC through the view it is handed.
  set_target_properties(platform_window PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                                   VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(platform_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(platform_window PUBLIC SDL2::SDL2 PkgConfig::WINDOW_X11)
  # The CPU scaler's row blends run at every frame of a banner: let the compiler vectorise them.
  set_source_files_properties(window_scale.cpp PROPERTIES COMPILE_OPTIONS -O3)
endif()
