add_executable(bench_blend ${CMAKE_CURRENT_LIST_DIR}/blend.cpp)
target_link_libraries(bench_blend PRIVATE fontlib benchmark::benchmark)
