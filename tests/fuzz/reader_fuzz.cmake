# The text reader, the line index and the pager over arbitrary documents and keys.
pelvan37_fuzzer(reader_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/reader_fuzz.cpp sim driver pager runtime host_headless platform)
