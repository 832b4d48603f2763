add_executable(bench_source_formats ${CMAKE_CURRENT_LIST_DIR}/source_formats.cpp)
target_link_libraries(bench_source_formats PRIVATE export_core benchmark::benchmark)
