add_executable(bench_rasteriser ${CMAKE_CURRENT_LIST_DIR}/rasteriser.cpp)
target_link_libraries(bench_rasteriser PRIVATE raster Freetype::Freetype benchmark::benchmark)
