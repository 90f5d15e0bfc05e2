# The bindery editor's benchmark seeds its store with the built tool and loads the built library.
target_link_libraries(bench_${n} PRIVATE ktw_bindery)
add_dependencies(bench_${n} ktw_nwnetapi ktw_netware_drv nwbindery)
target_compile_definitions(bench_${n} PRIVATE KTW_BINARY_DIR="${CMAKE_BINARY_DIR}"
  KTW_NWBINDERY="$<TARGET_FILE:nwbindery>")
