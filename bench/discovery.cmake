target_compile_definitions(bench_discovery PRIVATE KTW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(bench_discovery PRIVATE ktw_devicelist)
