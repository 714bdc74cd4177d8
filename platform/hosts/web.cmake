# platform_web: the web host, for the Emscripten build of the page (web/CMakeLists.txt).
add_library(platform_web OBJECT web.cpp web_keys.cpp)
target_link_libraries(platform_web PUBLIC platform)
