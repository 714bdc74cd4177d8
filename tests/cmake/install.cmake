# Installing: the suite's build installed into a scratch prefix and a DESTDIR, the installed
# program run from another folder in tmux; and the executable stripped as Debian strips it, then
# sealed again.
if(TARGET pelvan37 AND TARGET host_terminal)
  # The install is of a plain build: the sanitizer suite would only repeat it.
  if(NOT PELVAN37_SANITIZE)
    add_test(NAME install_e2e
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/install/install.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${CMAKE_COMMAND}
              ${PELVAN37_DATA_FILE} $<$<TARGET_EXISTS:foreign_module>:$<TARGET_FILE:foreign_module>>)
    set_tests_properties(install_e2e PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
  endif()
  add_test(NAME strip_seal_e2e
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/install/strip_seal.sh $<TARGET_FILE:pelvan37> $<TARGET_FILE:sealer>
            ${PELVAN37_DATA_FILE})
  set_tests_properties(strip_seal_e2e PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()

# The window module's checks, against a shared object of another origin that is sealed as a
# module would be and leaves a marker when any of its code runs.
if(TARGET pelvan37-window)
  add_library(foreign_module MODULE ${CMAKE_CURRENT_SOURCE_DIR}/foreign_module.cpp)
  set_target_properties(foreign_module PROPERTIES PREFIX "")
  pelvan37_seal(foreign_module)
  add_test(NAME window_module_e2e
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/install/module.sh $<TARGET_FILE:pelvan37> $<TARGET_FILE:foreign_module>)
  set_tests_properties(window_module_e2e PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
endif()
