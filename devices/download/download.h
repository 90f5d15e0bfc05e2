// The system-software download: the context one download command shares across its devices,
// and the download of a package or image file to one device.
#pragma once
#include "msglib/mltypes.h"
#include "platform/ui/framework/framework.h"

struct DeviceElement;

class CDownloadContext {
public:
    CDownloadContext() = default;
    virtual ~CDownloadContext() = default;
    CDownloadContext(const CDownloadContext&) = delete;
    CDownloadContext& operator=(const CDownloadContext&) = delete;
};

// Downloads file to the device of element (clear: the configuration is cleared first);
// 0 when the device took it.
u32 DownloadToDevice(CDownloadContext* context, BOOL clear, LPCSTR file, DeviceElement* element);
