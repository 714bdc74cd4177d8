# Helpers every test executable may link.
add_library(test_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/test_support.cpp)
find_package(nlohmann_json REQUIRED)
target_link_libraries(test_support PRIVATE nlohmann_json::nlohmann_json)
