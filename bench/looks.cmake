if(TARGET export_core)
  add_executable(bench_looks ${CMAKE_CURRENT_LIST_DIR}/looks.cpp)
  target_link_libraries(bench_looks PRIVATE export_core benchmark::benchmark)
endif()
