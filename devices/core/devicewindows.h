// The window classes of a device's document templates by template id and device class: the
// Get Info, routing-table and activity-log windows (templates 2030, 2040, 2050) live in folders
// above this one, so the application enters their classes here at start-up and a device makes
// its template from the row of its own class, or of the nearest base class that has one.
#pragma once
#include "platform/ui/framework/framework.h"

class CKorvaDevice;

struct DeviceWindowClasses {
    CRuntimeClass* document = nullptr;
    CRuntimeClass* frame = nullptr;
    CRuntimeClass* view = nullptr;
};

// Adds the classes of a template for devices of deviceClass and its subclasses, or replaces
// the row of the same template and device class.
void RegisterDeviceWindowClasses(UINT templateId, CRuntimeClass* deviceClass, const DeviceWindowClasses& classes);
// The classes of the template for the device, or NULL when no row serves it.
const DeviceWindowClasses* FindDeviceWindowClasses(UINT templateId, const CKorvaDevice* device);
// Every row removed (tests start from an empty table).
void ClearDeviceWindowClasses();
