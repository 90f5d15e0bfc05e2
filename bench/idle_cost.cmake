target_link_libraries(bench_idle_cost PRIVATE ktw_ui_framework)
target_compile_definitions(bench_idle_cost PRIVATE KTW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
