# The grid benchmark runs the renderer offscreen.
target_link_libraries(bench_${n} PRIVATE ktw_ui_qt)
