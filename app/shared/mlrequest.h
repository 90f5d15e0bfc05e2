// The one way the console issues a Message Library request, and the one way it reports a
// Message Library result code to the user.
#pragma once
#include <cstdint>

#include "msglib/mltypes.h"
#include "platform/ui/framework/framework.h"

// Fills a request block (retries 3, the driver's default time-out, synchronous) and calls
// MLRequest under the wait cursor; the result is answered unchanged and not reported. The
// three argument values carry buffers, counts or a callback, so they are pointer-sized.
u32 PerformDeviceRequest(u8 requestType, u8 atom, ML_ADDRESS* address, const void* community,
                         std::uintptr_t first, std::uintptr_t second, std::uintptr_t third);
// The text of the message for a result, and whether it stands alone (no header, no icon).
CString MessageLibraryErrorText(const CString& name, u32 result, bool* alone = nullptr);
// Shows the message for a non-zero result.
void ReportMessageLibraryError(const CString& name, u32 result);
