if(TARGET maker_core)
  add_executable(bench_save ${CMAKE_CURRENT_LIST_DIR}/save.cpp)
  target_link_libraries(bench_save PRIVATE maker_core fontlib platform benchmark::benchmark)
endif()
