// Document transfer handlers (atoms 55 to 62): configurations and user lists between the
// caller's records and a router (over the file-transfer client) or a local file.
//
// Caller buffers: user-list atoms (55 to 58) take a USER_LIST_RECORD, configuration atoms
// (59 to 62) a CfgRecord (the configuration record with its retained text). Lists travel
// through the request's record callback as VARIABLE_CONFIG_ITEMs.
//
// Local files are written to a temporary file in the same folder (created readable and
// writable by its owner only, since the documents hold passwords) that replaces the named
// file only when the whole document was written.
#pragma once
#include "msglib/core/mltask.h"
#include "msglib/mltypes.h"
#include "msglib/net/spx.h"

// Document kinds of a transfer task (stored in its variant).
u16 UserListDocKind(const ML_TASK* task);
u16 CfgDocKind(u8 atom);

// Reply-status words of the two document families and the SPX receive callbacks that set them.
extern u32 g_userListReplyStatus;
extern u32 g_cfgReplyStatus;
u32 UserListReplyStatus(u32 result, SPX_BUFFER* buffer);
u32 CfgReplyStatus(u32 result, SPX_BUFFER* buffer);

u32 UserListGetStart(const MLGetArgs& args);
u32 UserListSetStart(const MLSetArgs& args);
u32 UserListFileGetStart(const MLGetArgs& args);
u32 UserListFileSetStart(const MLSetArgs& args);
u32 CfgGetStart(const MLGetArgs& args);
u32 CfgSetStart(const MLSetArgs& args);
u32 CfgFileGetStart(const MLGetArgs& args);
u32 CfgFileSetStart(const MLSetArgs& args);

// The installer of the transfer handlers, listed in the library's assembly.
struct MLHandlerInstaller;
void MLInstallTransferHandlers(const MLHandlerInstaller& install);
