if(TARGET maker_core)
  add_executable(bench_rasteriser ${CMAKE_CURRENT_LIST_DIR}/rasteriser.cpp)
  target_link_libraries(bench_rasteriser PRIVATE maker_core benchmark::benchmark)
endif()
