add_executable(bench_export ${CMAKE_CURRENT_LIST_DIR}/export.cpp)
target_link_libraries(bench_export PRIVATE export_core Freetype::Freetype benchmark::benchmark)
# The peak-memory rows run the program itself.
add_dependencies(bench_export bitmapfont-export)
target_compile_definitions(bench_export PRIVATE BFM_EXPORT_PROGRAM="$<TARGET_FILE:bitmapfont-export>")
