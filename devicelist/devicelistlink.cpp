// The device list as the device documents reach it.
#include "devicelist/devicelistlink.h"

#include "devicelist/devicelistdoc.h"
#include "devicelist/devicelistview.h"
#include "devicelist/selectdevices.h"

CKTWDeviceListLink& CKTWDeviceListLink::Instance()
{
    static CKTWDeviceListLink link;
    return link;
}

// Looked up afresh on each call and not kept, because a view unlinks itself from the document when
// it is destroyed.
CKTWDeviceListView* CKTWDeviceListLink::View()
{
    CKTWDeviceListDoc* doc = CKTWDeviceListDoc::Current();
    return doc ? doc->GetView() : nullptr;
}

// Compares pointers only and never reads through element, so a caller may pass one whose row has
// already gone.
BOOL CKTWDeviceListLink::IsLive(CKTWDeviceListView* view, DeviceElement* element)
{
    if (!view || !view->Devices() || !element)
        return FALSE;
    for (DeviceElement* e = view->Devices()->NextElement(nullptr); e; e = view->Devices()->NextElement(e))
        if (e == element)
            return TRUE;
    return FALSE;
}

BOOL CKTWDeviceListLink::IsOpen() { return View() != nullptr; }

std::vector<DeviceElement*> CKTWDeviceListLink::SelectDevices(std::uint32_t familyMask, std::uint16_t statusMask,
                                                              LPCSTR caption, CWnd* parent, BOOL multiple)
{
    CSelectDevicesDialog dialog(familyMask, statusMask, caption, parent, multiple);
    if (dialog.DoModal() != IDOK)
        return {};
    return dialog.GetSelectedDevices();
}

// On FALSE both records are left as they were. On TRUE address->route is either NULL or points to
// the caller's route, which must then live as long as the address is used.
BOOL CKTWDeviceListLink::BuildElementAddress(DeviceElement* element, ML_ADDRESS* address, IPX_ROUTE* route)
{
    CKTWDeviceListView* view = View();
    if (!IsLive(view, element))
        return FALSE;
    view->BuildDeviceAddress(address, route, element);
    return TRUE;
}

CKorvaDevice* CKTWDeviceListLink::GetElementDevice(DeviceElement* element)
{
    return IsLive(View(), element) ? element->device : nullptr;
}

// The new device is only answered here; nothing in this function or the view's stores it in the
// element.
CKorvaDevice* CKTWDeviceListLink::CreateDeviceObject(DeviceElement* element)
{
    CKTWDeviceListView* view = View();
    return IsLive(view, element) ? view->CreateDeviceObject(element) : nullptr;
}
