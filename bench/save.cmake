add_executable(bench_save ${CMAKE_CURRENT_LIST_DIR}/save.cpp)
target_link_libraries(bench_save PRIVATE raster fontlib platform Freetype::Freetype benchmark::benchmark)
