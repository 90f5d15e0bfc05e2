// The document template of one device.
#include "devices/core/devicetemplate.h"

IMPLEMENT_DYNAMIC(CDeviceTemplate, CMultiDocTemplate)

CDeviceTemplate::CDeviceTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                 CRuntimeClass* viewClass, CKorvaDevice* device, WORD kind)
    : CMultiDocTemplate(resourceId, docClass, frameClass, viewClass), m_Device(device), m_Kind(kind)
{
}
