# The layers include only what lies below them; SDL and termios stay in their hosts.
add_test(NAME check_layers COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/check-layers.sh ${PROJECT_SOURCE_DIR})
