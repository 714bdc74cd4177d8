# pelvan37's own arguments, run with no terminal and no display.
if(TARGET pelvan37)
  add_test(NAME pelvan37_arguments
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/arguments.sh $<TARGET_FILE:pelvan37> ${PROJECT_VERSION}
                   ${PELVAN37_BUILD_DATA_DIR})
  set_tests_properties(pelvan37_arguments PROPERTIES TIMEOUT 120)
endif()

# The README's tables of keys, options, settings and exit statuses, whole, against the program's.
add_test(NAME readme_facts
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/readme_facts.sh $<TARGET_FILE:pelvan37-facts> ${PROJECT_SOURCE_DIR}/README.md)
