if(TARGET export_core)
  add_executable(bench_export ${CMAKE_CURRENT_LIST_DIR}/export.cpp)
  target_link_libraries(bench_export PRIVATE export_core benchmark::benchmark)
endif()
