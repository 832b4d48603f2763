add_executable(bench_font_text ${CMAKE_CURRENT_LIST_DIR}/font_text.cpp)
target_link_libraries(bench_font_text PRIVATE fontlib platform benchmark::benchmark)
