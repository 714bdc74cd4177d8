# platform_window: the SDL2 window host. Only this host links SDL2.
find_package(SDL2 REQUIRED CONFIG)
add_library(platform_window OBJECT window.cpp window_draw.cpp window_keys.cpp window_scale.cpp window_audio.cpp)
target_link_libraries(platform_window PUBLIC platform SDL2::SDL2)
# The CPU scaler's row blends run at every frame of a banner: let the compiler vectorise them.
set_source_files_properties(window_scale.cpp PROPERTIES COMPILE_OPTIONS -O3)
