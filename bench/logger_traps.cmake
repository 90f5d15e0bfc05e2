# The logger carries its own build of the codec: it links the logger, not the Message Library.
set_property(TARGET bench_${n} PROPERTY LINK_LIBRARIES ktw_logger benchmark::benchmark)
target_compile_definitions(bench_${n} PRIVATE KTW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
