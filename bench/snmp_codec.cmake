# The peer of the SNMP codec benchmark: net-snmp's library (Debian's libsnmp-dev).
target_link_libraries(bench_${n} PRIVATE netsnmp)
