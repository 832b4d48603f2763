# The floor of a small export: linked like bitmapfont-export, without HarfBuzz.
add_executable(bench_export_floor ${CMAKE_CURRENT_LIST_DIR}/export_floor.cpp)
find_package(PNG REQUIRED)
pkg_check_modules(BENCH_FLOOR_LIBS REQUIRED IMPORTED_TARGET stb libisal)
# Every library loaded at start as the exporter's are, used or not.
target_link_options(bench_export_floor PRIVATE "LINKER:--no-as-needed")
target_link_libraries(bench_export_floor PRIVATE Freetype::Freetype ZLIB::ZLIB PkgConfig::BENCH_FLOOR_LIBS PNG::PNG
  Threads::Threads)
add_executable(bench_pages ${CMAKE_CURRENT_LIST_DIR}/pages.cpp)
target_link_libraries(bench_pages PRIVATE export_core benchmark::benchmark)
add_dependencies(bench_pages bitmapfont-export bench_export_floor)
target_compile_definitions(bench_pages PRIVATE BFM_EXPORT_PROGRAM="$<TARGET_FILE:bitmapfont-export>"
  BFM_EXPORT_FLOOR="$<TARGET_FILE:bench_export_floor>")
