add_executable(bench_demo ${CMAKE_CURRENT_LIST_DIR}/demo.cpp)
target_link_libraries(bench_demo PRIVATE demo_core platform benchmark::benchmark)
# Run in the folder of the sample fonts made at build time.
target_compile_definitions(bench_demo PRIVATE BFM_DEMO_FONT_DIR="${CMAKE_BINARY_DIR}/demo")
