add_test(NAME sim_cli COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sim_cli.sh $<TARGET_FILE:pelvan37-sim> ${PELVAN37_DATA_FILE})
set_tests_properties(sim_cli PROPERTIES TIMEOUT 300)

# The whole issue walked with every key: the report and every snapshot's pixels as recorded.
add_test(NAME sim_walk COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sim_walk.sh $<TARGET_FILE:pelvan37-sim> ${PELVAN37_DATA_FILE}
         ${CMAKE_CURRENT_BINARY_DIR}/sim_walk ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sim_walk.table)
# Started first when the suite runs in parallel: built with the sanitizers it is the longest test.
set_tests_properties(sim_walk PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 COST 20)

# The simulator and reading aid examples README.md gives, run verbatim.
add_test(NAME readme_simulator_example
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/readme_example.sh ${PROJECT_SOURCE_DIR}/README.md
                 $<TARGET_FILE:pelvan37-sim> ${PELVAN37_DATA_FILE} $<$<TARGET_EXISTS:pelvan37>:$<TARGET_FILE:pelvan37>>)
set_tests_properties(readme_simulator_example PROPERTIES TIMEOUT 120)
