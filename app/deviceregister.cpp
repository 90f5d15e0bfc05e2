// The application's register of live device objects, and its pointer to the device list.
#include <algorithm>

#include "app/consoleapp.h"
#include "devicelist/devicelistdoc.h"
#include "devices/core/korvadevice.h"

CKTWApp::~CKTWApp()
{
    // Devices left behind by their windows go with the program, the most recent first.
    while (!devices_.empty()) {
        CKorvaDevice* device = devices_.back();
        TRACE("CKTWApp - destroying left behind Korva device %p\n", static_cast<void*>(device));
        delete device; // its destructor unregisters it
        if (!devices_.empty() && devices_.back() == device)
            devices_.pop_back();
    }
}

void CKTWApp::AddDevice(CKorvaDevice* device)
{
    devices_.push_back(device);
    TRACE("CKTWApp - adding CKorvaDevice %p\n", static_cast<void*>(device));
}

void CKTWApp::RemoveDevice(CKorvaDevice* device)
{
    auto it = std::find(devices_.begin(), devices_.end(), device);
    if (it == devices_.end()) {
        TRACE("unable to find device %p!\n", static_cast<void*>(device));
        return;
    }
    devices_.erase(it);
    TRACE("CKTWApp - removing CKorvaDevice %p\n", static_cast<void*>(device));
}

BOOL CKTWApp::IsDeviceRegistered(const CKorvaDevice* device) const
{
    return std::find(devices_.begin(), devices_.end(), device) != devices_.end();
}

CKTWDeviceListDoc* CKTWApp::GetDeviceListDoc() const { return CKTWDeviceListDoc::Current(); }

void CKTWApp::SetDeviceListDoc(CKTWDeviceListDoc* document) { CKTWDeviceListDoc::SetCurrent(document); }
