# The zone table benchmark uses the lists and the window core's list box.
target_link_libraries(bench_zone_table PRIVATE ktw_config_lists)
