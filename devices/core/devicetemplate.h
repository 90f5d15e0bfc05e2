// The document template of one device: a multiple-document template that remembers the
// device object it belongs to (none for the templates of configuration and user-list
// files) and the device kind (1 Ethernet, 2 Token-Ring) its documents get, and opens the
// device's window: document, frame, title and first update.
#pragma once
#include "platform/ui/framework/framework.h"

class CKorvaDevice;

class CDeviceTemplate : public CMultiDocTemplate {
    DECLARE_DYNAMIC(CDeviceTemplate)
public:
    CDeviceTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass,
                    CKorvaDevice* device, WORD kind);

    // The framework's creation; a device document takes the template's kind when it is not 0.
    CDocument* CreateNewDocument() override;
    // The template's document type name, after the device name and " - " when the device has
    // a name; "Untitled" when the template names no type.
    virtual void BuildDefaultTitle(CString& title);
    // Document and frame for the template's device, titled, filled (forDevice is handed to
    // the document) and shown; NULL, with the reason shown or traced, when any step fails.
    CDocument* OpenNewDocument(BOOL forDevice);

    WORD GetKind() const { return m_Kind; }
    void SetKind(WORD kind) { m_Kind = kind; }
    CKorvaDevice* GetDevice() const { return m_Device; }

private:
    CKorvaDevice* m_Device;
    WORD m_Kind;
};
