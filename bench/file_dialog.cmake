add_executable(bench_file_dialog ${CMAKE_CURRENT_LIST_DIR}/file_dialog.cpp)
target_link_libraries(bench_file_dialog PRIVATE gadgets platform benchmark::benchmark)
