# platform_terminal: the terminal host. It writes its small fixed set of ECMA-48 and xterm
# sequences itself, so it needs no terminfo library.
add_library(platform_terminal OBJECT terminal.cpp terminal_signals.cpp terminal_keys.cpp terminal_compose.cpp terminal_draw.cpp terminal_screen.cpp)
target_link_libraries(platform_terminal PUBLIC platform)
