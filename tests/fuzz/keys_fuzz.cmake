# The terminal host's key decoder over arbitrary bytes: the decoder alone, without the host.
pelvan37_fuzzer(keys_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/keys_fuzz.cpp platform)
target_sources(keys_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/hosts/terminal/terminal_keys.cpp)
