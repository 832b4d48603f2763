add_executable(bench_event_pass_idle ${CMAKE_CURRENT_LIST_DIR}/event_pass_idle.cpp)
target_link_libraries(bench_event_pass_idle PRIVATE gadgets platform benchmark::benchmark)
