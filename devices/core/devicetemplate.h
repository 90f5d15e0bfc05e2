// The document template of one device: a multiple-document template that remembers the
// device object it belongs to (none for the templates of configuration and user-list
// files) and the device kind (1 Ethernet, 2 Token-Ring) its documents get.
#pragma once
#include "platform/ui/framework/framework.h"

class CKorvaDevice;

class CDeviceTemplate : public CMultiDocTemplate {
    DECLARE_DYNAMIC(CDeviceTemplate)
public:
    CDeviceTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass,
                    CKorvaDevice* device, WORD kind);

    WORD GetKind() const { return m_Kind; }
    void SetKind(WORD kind) { m_Kind = kind; }
    CKorvaDevice* GetDevice() const { return m_Device; }

private:
    CKorvaDevice* m_Device;
    WORD m_Kind;
};
