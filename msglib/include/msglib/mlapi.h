// Entry of the Message Library: the single request entry, initialisation, the direct calls of
// an atom's handler and the registration of the caller's own handlers.
#pragma once
#include "msglib/mltypes.h"

u32 MLRequest(ML_REQUEST* request);
u32 MLInit(u16 protocol);
u32 MLShutdown();
u32 MLProbeDevice(const void* community, ML_ADDRESS* address, ML_BUFFER* request, ML_BUFFER* reply, u16 retries);
u32 MLPoll(u16 steps);
bool MLIsInitialised();

// Direct calls of the handler of an atom, without MLRequest's checks (an atom above 62 still
// answers 0x8001). Each returns the handler's full 32-bit result.
u32 MLCallGet(const MLGetArgs& args);
u32 MLCallSet(const MLSetArgs& args);
u32 MLCallGetEntry(const MLGetArgs& args);
u32 MLCallGetNextEntry(const MLGetArgs& args);
u32 MLCallSetEntry(const MLSetEntryArgs& args);
u32 MLCallDeleteEntry(const MLDeleteEntryArgs& args);
u32 MLCallGetEntry2(const MLGetArgs& args);

// Installs a handler for a request type and atom (the console's user-list handlers of atoms
// 15 to 18 come this way). The registration outlives MLShutdown and is applied by every
// MLInit. A null handler removes it. Returns 0, or 0x8001 for a bad type, form or atom.
u32 MLRegisterHandler(u8 requestType, u8 atom, ML_GET_HANDLER handler);  // types 8, 11, 12, 15
u32 MLRegisterHandler(u8 requestType, u8 atom, ML_SET_HANDLER handler);  // type 10
u32 MLRegisterHandler(u8 requestType, u8 atom, ML_SET_ENTRY_HANDLER handler);    // type 13
u32 MLRegisterHandler(u8 requestType, u8 atom, ML_DELETE_ENTRY_HANDLER handler); // type 14
