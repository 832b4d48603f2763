if(TARGET export_kerning)
  add_executable(bench_kerning ${CMAKE_CURRENT_LIST_DIR}/kerning.cpp)
  target_link_libraries(bench_kerning PRIVATE export_kerning Freetype::Freetype benchmark::benchmark)
endif()
