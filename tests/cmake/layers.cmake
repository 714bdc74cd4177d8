# The layers include only what lies below them; SDL and termios stay in their hosts.
add_test(NAME check_layers COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/check-layers.sh ${PROJECT_SOURCE_DIR})
# The check itself: back-edges of every kind planted in a scratch copy are refused.
add_test(NAME check_layers_planted COMMAND sh ${PROJECT_SOURCE_DIR}/tests/e2e/layers/planted.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
# The page's geometry and the status row's layout are stated in the pager and the driver alone.
add_test(NAME one_home_status_row COMMAND sh ${PROJECT_SOURCE_DIR}/tests/e2e/layers/one_home.sh ${PROJECT_SOURCE_DIR})
