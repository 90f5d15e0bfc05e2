// The core's tests run it alone: no layer installs handlers, no transport is started (every
// protocol is refused and a probe finds no driver), and a task's SNMP context is a plain
// block released as it is.
#include "msglib/core/mllayers.h"

namespace {
u32 NoTransport(u16) { return ML_ERR_IPX_NOT_INIT; }
u32 NoExchange(const void*, const ML_ADDRESS*, ML_BUFFER*, ML_BUFFER*, u16) { return ML_ERR_IPX_NOT_INIT; }
void KeepContext(SNMP_CONTEXT*) {}
} // namespace

constinit const ML_LAYERS g_mlLayers = {nullptr, 0, NoTransport, NoExchange, 64, KeepContext};
