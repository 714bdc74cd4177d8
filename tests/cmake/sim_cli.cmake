add_test(NAME sim_cli COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sim_cli.sh $<TARGET_FILE:pelvan37-sim> ${PELVAN37_DATA_FILE})
set_tests_properties(sim_cli PROPERTIES TIMEOUT 300)
