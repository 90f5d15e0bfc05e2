// The handler tables behind the request entry: the answer of an empty slot, the fill at
// start-up and the installers of the layers with handlers.
#pragma once
#include "msglib/core/mltask.h"
#include "msglib/mlapi.h"

u32 MLNotSupported(const MLGetArgs&);
u32 MLNotSupported(const MLSetArgs&);
u32 MLNotSupported(const MLSetEntryArgs&);
u32 MLNotSupported(const MLDeleteEntryArgs&);
u32 MLNoOpHook(void*);

void MLFillHandlerTables();

// Table access, for the tests and the registration code.
ML_GET_HANDLER MLGetHandler(u8 requestType, u8 atom);
ML_SET_HANDLER MLSetHandler(u8 atom);
ML_SET_ENTRY_HANDLER MLSetEntryHandler(u8 atom);
ML_DELETE_ENTRY_HANDLER MLDeleteEntryHandler(u8 atom);

// What a layer with handlers is given to install them. Each such layer provides its own
// installer, listed in the library's assembly (msglib/layers.cpp); MLFillHandlerTables calls
// them after filling every slot with MLNotSupported.
struct MLHandlerInstaller {
    void (*get)(u8 requestType, u8 atom, ML_GET_HANDLER h);
    void (*set)(u8 atom, ML_SET_HANDLER h);
    void (*setEntry)(u8 atom, ML_SET_ENTRY_HANDLER h);
    void (*deleteEntry)(u8 atom, ML_DELETE_ENTRY_HANDLER h);
};
