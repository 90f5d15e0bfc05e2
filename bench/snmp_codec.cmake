# The peer of the SNMP codec benchmark: net-snmp's library (Debian's libsnmp-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(NETSNMP REQUIRED IMPORTED_TARGET netsnmp)
target_link_libraries(bench_${n} PRIVATE PkgConfig::NETSNMP)
