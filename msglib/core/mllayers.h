// What the core needs from the layers above it, given in one place by the library's assembly
// (msglib/layers.cpp), so that nothing in the core names a higher layer.
#pragma once
#include "msglib/core/mlentry.h"

struct SNMP_CONTEXT;

struct ML_LAYERS {
    // Handler installers of the layers with handlers, called by MLFillHandlerTables in order.
    void (*const* installers)(const MLHandlerInstaller& install);
    u16 installerCount;
    // The transport's check of a protocol selector (0 when it can be used).
    u32 (*protocolStatus)(u16 protocol);
    // The native exchange behind MLProbeDevice.
    u32 (*nativeExchange)(const void* community, const ML_ADDRESS* address, ML_BUFFER* request, ML_BUFFER* reply,
                          u16 retries);
    // The SNMP context every created task gets: its size, and the release of its bindings
    // before it is freed.
    u32 contextSize;
    void (*contextRelease)(SNMP_CONTEXT* ctx);
};
extern const ML_LAYERS g_mlLayers;
