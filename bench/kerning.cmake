add_executable(bench_kerning ${CMAKE_CURRENT_LIST_DIR}/kerning.cpp)
target_link_libraries(bench_kerning PRIVATE export_core Freetype::Freetype benchmark::benchmark)
