# platform_desktop: the binding that pelvan37 links: the terminal host, and the loader of the
# window host's module when the build has one.
if(TARGET platform_terminal)
  add_library(platform_desktop OBJECT desktop.cpp)
  target_link_libraries(platform_desktop PUBLIC platform platform_terminal runtime_seal ${CMAKE_DL_LIBS})
  # An object library's objects reach only the targets that link it directly: hand them on.
  target_link_libraries(platform_desktop INTERFACE $<TARGET_OBJECTS:platform_terminal>)
  if(TARGET platform_window)
    target_compile_definitions(platform_desktop PRIVATE PELVAN37_HAVE_WINDOW
                               PELVAN37_MODULE_DIR="${CMAKE_INSTALL_FULL_LIBDIR}/pelvan37")
  endif()
endif()
