// The window classes of a device's document templates, as the application enters them.
#include "devices/core/devicewindows.h"

#include <vector>

#include "devices/core/korvadevice.h"

namespace {

struct Row {
    UINT templateId;
    CRuntimeClass* deviceClass;
    DeviceWindowClasses classes;
};

std::vector<Row>& Rows()
{
    static std::vector<Row> rows;
    return rows;
}

} // namespace

void RegisterDeviceWindowClasses(UINT templateId, CRuntimeClass* deviceClass, const DeviceWindowClasses& classes)
{
    for (Row& r : Rows()) {
        if (r.templateId == templateId && r.deviceClass == deviceClass) {
            r.classes = classes;
            return;
        }
    }
    Rows().push_back({templateId, deviceClass, classes});
}

const DeviceWindowClasses* FindDeviceWindowClasses(UINT templateId, const CKorvaDevice* device)
{
    if (!device)
        return nullptr;
    // The device's own class first, then its bases in turn.
    for (CRuntimeClass* c = device->GetRuntimeClass(); c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
        for (const Row& r : Rows())
            if (r.templateId == templateId && r.deviceClass == c)
                return &r.classes;
    return nullptr;
}

void ClearDeviceWindowClasses() { Rows().clear(); }
