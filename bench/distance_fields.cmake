find_package(PNG REQUIRED)
add_executable(bench_distance_fields ${CMAKE_CURRENT_LIST_DIR}/distance_fields.cpp)
# libpng reads the pages back to measure the fields.
target_link_libraries(bench_distance_fields PRIVATE export_core benchmark::benchmark PNG::PNG Freetype::Freetype)
