add_executable(bench_looks ${CMAKE_CURRENT_LIST_DIR}/looks.cpp)
target_link_libraries(bench_looks PRIVATE export_core Freetype::Freetype benchmark::benchmark)
