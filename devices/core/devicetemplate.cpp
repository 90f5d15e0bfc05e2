// The document template of one device.
#include "devices/core/devicetemplate.h"

#include "devices/core/devicedoc.h"
#include "devices/core/korvadevice.h"

IMPLEMENT_DYNAMIC(CDeviceTemplate, CMultiDocTemplate)

CDeviceTemplate::CDeviceTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                 CRuntimeClass* viewClass, CKorvaDevice* device, WORD kind)
    : CMultiDocTemplate(resourceId, docClass, frameClass, viewClass), m_Device(device), m_Kind(kind)
{
}

CDocument* CDeviceTemplate::CreateNewDocument()
{
    CDocument* doc = CMultiDocTemplate::CreateNewDocument();
    if (auto* deviceDoc = dynamic_cast<CDeviceDocument*>(doc); deviceDoc && m_Kind != 0)
        deviceDoc->SetKind(m_Kind);
    return doc;
}

void CDeviceTemplate::BuildDefaultTitle(CString& title)
{
    CString type;
    if (!GetDocString(type, docName) || type.IsEmpty()) {
        title.LoadString(AFX_IDS_UNTITLED);
        return;
    }
    title = type;
    if (m_Device && !m_Device->GetName().IsEmpty())
        title = m_Device->GetShownName() + " - " + type;
}

CDocument* CDeviceTemplate::OpenNewDocument(BOOL forDevice)
{
    CDocument* doc = CreateNewDocument();
    if (!doc) {
        TRACE("CDeviceTemplate::CreateNewDocument returned NULL\n");
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    auto* deviceDoc = dynamic_cast<CDeviceDocument*>(doc);
    if (m_Device && !deviceDoc) {
        // A window of a device shows what its document reads from the device: a document
        // that cannot be bound to the device would show nothing of it.
        TRACE("CDeviceTemplate - the document cannot be bound to its device\n");
        delete doc;
        return nullptr;
    }
    if (m_Device)
        deviceDoc->SetDevice(m_Device, TRUE);
    BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE; // not while the frame is made
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete doc;
        return nullptr;
    }
    CString title;
    BuildDefaultTitle(title);
    doc->SetTitle(title);
    BOOL filled = deviceDoc ? deviceDoc->NewDocumentForDevice(forDevice) : doc->OnNewDocument();
    if (!filled) {
        TRACE("CDocument::OnNewDocument returned FALSE\n");
        frame->DestroyWindow(); // the document goes with its last view
        return nullptr;
    }
    InitialUpdateFrame(frame, doc, TRUE);
    return doc;
}
