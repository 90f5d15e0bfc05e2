// The client side of DDEML. The one server on this system is "Progman" (progman.h),
// which interprets Program Manager commands into desktop-menu entries; a conversation
// with any other service is refused.
#pragma once
#include "platform/win/windef.h"

KTW_DECLARE_HANDLE(HSZ);
KTW_DECLARE_HANDLE(HCONV);
KTW_DECLARE_HANDLE(HDDEDATA);

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, DWORD data1,
                                 DWORD data2);

struct CONVCONTEXT {
    UINT cb;
    UINT wFlags;
    UINT wCountryID;
    int iCodePage;
    DWORD dwLangID;
    DWORD dwSecurity;
};

#define CP_WINANSI 1004
#define CF_TEXT 1

#define APPCMD_CLIENTONLY 0x00000010L

#define XCLASS_BOOL 0x1000
#define XCLASS_DATA 0x2000
#define XCLASS_FLAGS 0x4000
#define XCLASS_NOTIFICATION 0x8000
#define XTYP_ADVDATA (0x0010 | XCLASS_FLAGS)
#define XTYP_EXECUTE (0x0050 | XCLASS_FLAGS)
#define XTYP_REQUEST (0x00B0 | XCLASS_DATA)

#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000
#define DDE_FNOTPROCESSED 0x0000

#define DMLERR_NO_ERROR 0
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_EXECACKTIMEOUT 0x4006
#define DMLERR_INVALIDPARAMETER 0x4009
#define DMLERR_NO_CONV_ESTABLISHED 0x400a
#define DMLERR_NOTPROCESSED 0x400c

UINT DdeInitialize(DWORD* inst, PFNCALLBACK callback, DWORD commands, DWORD reserved);
BOOL DdeUninitialize(DWORD inst);
HSZ DdeCreateStringHandle(DWORD inst, LPCSTR text, int codePage);
BOOL DdeFreeStringHandle(DWORD inst, HSZ hsz);
HCONV DdeConnect(DWORD inst, HSZ service, HSZ topic, const CONVCONTEXT* context);
BOOL DdeDisconnect(HCONV conv);
HDDEDATA DdeCreateDataHandle(DWORD inst, const void* data, DWORD cb, DWORD offset, HSZ item, UINT fmt, UINT commands);
BOOL DdeFreeDataHandle(HDDEDATA data);
// Only XTYP_EXECUTE is served. data is a data handle when cb is (DWORD)-1. The answer is
// TRUE (as a handle) when the server acknowledged, else 0; *result receives the
// acknowledgement word (DDE_FACK set when acknowledged). A server that does not answer
// is waited for until the time-out (ms of GetTickCount) passes, with the message loop
// running, and the answer is 0 with DMLERR_EXECACKTIMEOUT.
HDDEDATA DdeClientTransaction(const void* data, DWORD cb, HCONV conv, HSZ item, UINT fmt, UINT type, DWORD timeout,
                              DWORD* result);
UINT DdeGetLastError(DWORD inst);
