find_package(X11 REQUIRED)
add_executable(bench_event_pass_idle ${CMAKE_CURRENT_LIST_DIR}/event_pass_idle.cpp)
# Xlib only to send the window its close request from a second connection.
target_link_libraries(bench_event_pass_idle PRIVATE gadgets platform benchmark::benchmark X11::X11)
