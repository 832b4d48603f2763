add_executable(bench_maker ${CMAKE_CURRENT_LIST_DIR}/maker.cpp)
target_link_libraries(bench_maker PRIVATE maker_core platform Freetype::Freetype benchmark::benchmark)
