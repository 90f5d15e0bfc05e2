// "netware.drv": the NetWare client's Windows driver. The console only loads it, as the
// sign that the client is installed; nothing in it is called.
extern "C" __attribute__((visibility("default"))) int NetWareDriverVersion() { return 0x0400; }
