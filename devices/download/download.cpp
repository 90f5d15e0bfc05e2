#include "devices/download/download.h"

// The download sequence (package files, the transfer and the device's restart) comes with
// the system-software files; until then no device is downloaded to.
u32 DownloadToDevice(CDownloadContext*, BOOL, LPCSTR, DeviceElement*) { return ML_ERR_ILLEGAL_CALL; }
