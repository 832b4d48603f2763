add_executable(bench_screen_lock ${CMAKE_CURRENT_LIST_DIR}/screen_lock.cpp)
target_link_libraries(bench_screen_lock PRIVATE platform benchmark::benchmark)
