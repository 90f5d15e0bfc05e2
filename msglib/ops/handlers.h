// Entries of the device operations: the handlers installed in the handler tables, and the
// helpers the operations share with their callers.
#pragma once
#include "msglib/net/ipxdrv.h"
#include "msglib/mltypes.h"
#include "msglib/records.h"

// Operating mode and device command.
enum : u16 { ML_OPMODE_NATIVE = 0, ML_OPMODE_COMMAND = 1, ML_OPMODE_SNMP = 2 };
u16 MLOpModeVariant(u16 serverType, u16 deviceSocket);
bool MLIsValidOpMode(u32 mode);
u32 MLGetOpMode(const MLGetArgs& args);
u32 MLSetOpMode(const MLSetArgs& args);
u32 MLSetDeviceCommand(const MLSetArgs& args);
// Reads the current mode as a synchronous sub-request (no task, no callback).
u32 MLReadOpMode(const void* community, const ML_ADDRESS* address, u32 timeOut, u16 retries,
                 ML_CANCEL_CHECK cancel, u32* mode);

// Identity, version, port count, time and control.
u32 MLGetIdentity(const MLGetArgs& args);
u32 MLGetVersionInfo(const MLGetArgs& args);
u32 MLSetControl(const MLSetArgs& args);
u32 MLGetPortCount(const MLGetArgs& args);
u32 MLGetDateTime(const MLGetArgs& args);
u32 MLSetDateTime(const MLSetArgs& args);
u32 MLGetGeneralInfo(const MLGetArgs& args);

// Device status block, port status and port reset.
u32 MLGetAdminDigest(const MLGetArgs& args);
u32 MLSetAdminDigest(const MLSetArgs& args);
u32 MLGetPortTable(const MLGetArgs& args);
u32 MLSetPortTable(const MLSetArgs& args);
u32 MLGetPortStatus(const MLGetArgs& args);
u32 MLResetPort(const MLSetArgs& args);

// Native device block, port users and string list.
u32 MLGetDeviceBlock(const MLGetArgs& args);
u32 MLSetDeviceBlock(const MLSetArgs& args);
u32 MLGetDeviceSummary(const MLGetArgs& args);
u32 MLSetDeviceSummary(const MLSetArgs& args);
u32 MLGetPortUsers(const MLGetArgs& args);
u32 MLGetNativeStrings(const MLGetArgs& args);
u32 MLSetNativeStrings(const MLSetArgs& args);

// The installer of the device operations, listed in the library's assembly, and those of
// each group of atoms that it calls.
struct MLHandlerInstaller;
void MLInstallOperationHandlers(const MLHandlerInstaller& install);
void MLInstallModeHandlers(const MLHandlerInstaller& install);
void MLInstallIdentityHandlers(const MLHandlerInstaller& install);
void MLInstallStatusHandlers(const MLHandlerInstaller& install);
void MLInstallNativeHandlers(const MLHandlerInstaller& install);
