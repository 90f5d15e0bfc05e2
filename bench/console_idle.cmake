target_link_libraries(bench_console_idle PRIVATE ktw_app)
target_compile_definitions(bench_console_idle PRIVATE KTW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
