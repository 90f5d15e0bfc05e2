// The windows of a device object: its templates by generation and medium, the table of
// window classes the application fills, the open operations (one window of each kind, the
// re-entry guard), a failed receive, and the deletion a device asks for when its last window
// closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shared/ids.h"
#include "devices/config/qd2/qd2configdoc.h"
#include "devices/core/devicedoc.h"
#include "devices/core/deviceowner.h"
#include "devices/core/devicetemplate.h"
#include "devices/core/devicewindows.h"
#include "devices/routers/tidewelldevices.h"
#include "tests/devices/simwindows.h"

namespace {

// A window of the table: its document reads nothing (atom 255), so it opens at once.
class TableDoc : public CDeviceDocument {
    // The templates create documents from their run-time class, so even an empty document class
    // needs this pair of macros.
    DECLARE_DYNCREATE(TableDoc)
};
IMPLEMENT_DYNCREATE(TableDoc, CDeviceDocument)
class TableView : public CView {
    DECLARE_DYNCREATE(TableView)
};
IMPLEMENT_DYNCREATE(TableView, CView)
class OtherTableDoc : public CDeviceDocument {
    // Differs from TableDoc only in its run-time class, which is what shows whose row of the table
    // was used.
    DECLARE_DYNCREATE(OtherTableDoc)
};
IMPLEMENT_DYNCREATE(OtherTableDoc, CDeviceDocument)

std::vector<std::string> TracesWith(const std::string& part)
{
    std::vector<std::string> out;
    for (const std::string& t : ktw::TraceLog())
        if (t.find(part) != std::string::npos)
            out.push_back(t);
    return out;
}

// A missing frame or document gives an empty title, so a comparison fails with a message where
// following the pointer would crash.
std::string Title(CFrameWnd* frame) { return frame && frame->GetActiveDocument() ? std::string(frame->GetActiveDocument()->GetTitle()) : ""; }

// A device whose configuration template is made while another open of that kind runs.
class NestedOpenDevice : public CTidewell2Device {
public:
    using CTidewell2Device::CTidewell2Device;
    // OpenConfigDocument calls this while it is still running, which makes it the place to start
    // further opens on another device. The real template is made afterwards, so the outer open can
    // still succeed.
    CDeviceTemplate* CreateConfigTemplate() override
    {
        nestedConfig = other ? other->OpenConfigDocument() : nullptr;
        nestedRouting = other ? other->OpenRoutingDocument() : nullptr;
        return CTidewell2Device::CreateConfigTemplate();
    }
    CKorvaDevice* other = nullptr;
    // The value 1 is a marker that is never followed. Both opens are expected to return null, so
    // starting from null would not show whether the override ran at all.
    CFrameWnd* nestedConfig = reinterpret_cast<CFrameWnd*>(1);
    CFrameWnd* nestedRouting = reinterpret_cast<CFrameWnd*>(1);
};

// The owner window of devices: counts the deletions they ask for.
class Owner : public CWnd, public CDeviceOwner {
public:
    void RefreshDeviceAddress(LPCSTR, ML_ADDRESS*, IPX_ROUTE*) override {}
    std::vector<std::pair<WPARAM, LPARAM>> deletes;

protected:
    // Records the request with its two parameters and reports it as handled. It deletes nothing,
    // so the test can go on using the device; other messages take the normal path.
    BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (msg == WM_DELETEDEVICE) {
            deletes.emplace_back(w, l);
            *result = 1;
            return TRUE;
        }
        return CWnd::OnWndMsg(msg, w, l, result);
    }
};

// The table of window classes outlives a single test, so the destructor empties it. Otherwise the
// rows added by one test would give windows to another that expects none.
class DeviceWindows : public devtest::SimWindows {
protected:
    // Only ports with a state above 3 count as in use. BUSY therefore has two users, and ONE has a
    // single user whose name is empty.
    static void SetUpTestSuite()
    {
        StartSim({
            R"({"name": "R2", "type": "K490-002", "sap_interval": 0})",
            R"({"name": "SILENT", "type": "K490-002", "sap_interval": 0})",
            R"({"name": "BUSY", "type": "K490-002", "sap_interval": 0, "profile": {"ports": [
                 {"name": "Port 1", "state": 4, "user": "bob"}, {"name": "Port 2", "state": 5, "user": "amy"}]}})",
            R"({"name": "ONE", "type": "K490-002", "sap_interval": 0, "profile": {"ports": [
                 {"name": "Port 1", "state": 4, "user": ""}, {"name": "Port 2", "state": 3, "user": ""}]}})",
        });
    }
    static void TearDownTestSuite() { StopSim(); }
    ~DeviceWindows() override { ClearDeviceWindowClasses(); }
};

// Medium 1 leads to the 002 and 012 resources and medium 2 to 001 and 011. The registry names are
// compared exactly because their form differs: the second generation writes K490_ with an
// underscore, the plus routers K490- with a hyphen.
TEST_F(DeviceWindows, EachGenerationAndMediumHasItsConfigurationTemplate)
{
    ML_ADDRESS a{};
    struct {
        std::unique_ptr<CKorvaDevice> device;
        UINT id;
        const char* registryType;
    } cases[] = {
        {std::make_unique<CTidewell2Device>(nullptr, "E", &a, 1), IDR_K490_002_CONFIG, "K490_002ConfigID"},
        {std::make_unique<CTidewell2Device>(nullptr, "T", &a, 2), IDR_K490_001_CONFIG, "K490_001ConfigID"},
        {std::make_unique<CTidewellPlusDevice>(nullptr, "E", &a, 1), IDR_K490_012_CONFIG, "K490-012ConfigID"},
        {std::make_unique<CTidewellPlusDevice>(nullptr, "T", &a, 2), IDR_K490_011_CONFIG, "K490-011ConfigID"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        CDeviceTemplate* t = c.device->CreateConfigTemplate();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(c.device->CreateConfigTemplate(), t); // made once
        EXPECT_EQ(t->m_nIDResource, c.id);
        EXPECT_EQ(t->GetDevice(), c.device.get());
        EXPECT_EQ(t->GetKind(), c.device->GetKind());
        EXPECT_EQ(t->m_pDocClass, RUNTIME_CLASS(CQD2ConfigDocument));
        CString type;
        t->GetDocString(type, CDocTemplate::regFileTypeId);
        EXPECT_EQ(std::string(type), c.registryType);
        CDeviceTemplate* users = c.device->CreateUserTemplate();
        ASSERT_NE(users, nullptr);
        EXPECT_EQ(users->m_nIDResource, IDR_USERLIST);
    }
    // The base has none: the trace, an assertion and no template.
    CKorvaDevice base;
    // The assertion count runs on through the program, so the test compares it with a starting
    // value. Each of the two calls adds one assertion and one trace.
    int asserts = ktw::AssertionCount();
    ktw::ClearTraceLog();
    EXPECT_EQ(base.CreateConfigTemplate(), nullptr);
    EXPECT_EQ(base.CreateUserTemplate(), nullptr);
    EXPECT_EQ(ktw::AssertionCount(), asserts + 2);
    EXPECT_EQ(TracesWith("responsibility").size(), 2u);
}

TEST_F(DeviceWindows, TitlesNameTheDeviceAndTheDocumentType)
{
    ML_ADDRESS a{};
    // Adds a string resource whose text is empty, which gives the last row a type without a name.
    // The title then falls back to "Untitled" even though the device has a name.
    ASSERT_TRUE(ktw::LoadResourceText(nullptr, "string 9300 \"\"\n"));
    struct {
        const char* device;
        UINT id;
        const char* title;
    } cases[] = {
        {"HQ", IDR_K490_002_CONFIG, "HQ - K490-002 Configuration"},
        {"", IDR_K490_002_CONFIG, "K490-002 Configuration"}, // no name: the bare type name
        {"HQ", 9300, "Untitled"},                            // no type name
    };
    for (const auto& c : cases) {
        // The template points to the device, so the device is declared first and is destroyed
        // last.
        CTidewell2Device d(nullptr, c.device, &a, 1);
        CDeviceTemplate t(c.id, RUNTIME_CLASS(TableDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(TableView), &d, 1);
        CString title;
        t.BuildDefaultTitle(title);
        EXPECT_EQ(std::string(title), c.title);
    }
}

TEST_F(DeviceWindows, TheTableGivesEachDeviceClassItsWindowsAndNoRowGivesNone)
{
    auto base = Make<CKorvaDevice>("R2");
    auto second = Make<CTidewell2Device>("R2");
    auto plus = Make<CTidewellPlusDevice>("R2");
    // No row: the trace, no window.
    ktw::ClearTraceLog();
    // These three opens depend on an empty table. Each one fails at the template step with a trace
    // of its own, so no router traffic or message box is involved.
    EXPECT_EQ(second->OpenGetInfoDocument(), nullptr);
    EXPECT_EQ(TracesWith("Could not create template for get info").size(), 1u);
    EXPECT_EQ(second->OpenRoutingDocument(), nullptr);
    EXPECT_EQ(TracesWith("Could not create template for routing table").size(), 1u);
    EXPECT_EQ(second->OpenActivityLogDocument(), nullptr);
    EXPECT_EQ(TracesWith("Could not create template for activity log table").size(), 1u);

    // A row is found by the resource id together with the device class. Only the get info window
    // is registered here, so the other kinds still have no template.
    RegisterDeviceWindowClasses(IDR_GET_INFO, RUNTIME_CLASS(CKorvaDevice),
                                {RUNTIME_CLASS(TableDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(TableView)});
    RegisterDeviceWindowClasses(IDR_GET_INFO, RUNTIME_CLASS(CTidewell2Device),
                                {RUNTIME_CLASS(OtherTableDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(TableView)});
    struct {
        CKorvaDevice* device;
        CRuntimeClass* doc;
    } cases[] = {{base.get(), RUNTIME_CLASS(TableDoc)},
                 {second.get(), RUNTIME_CLASS(OtherTableDoc)},
                 {plus.get(), RUNTIME_CLASS(OtherTableDoc)}}; // the nearest base class's row
    // The base device gets TableDoc and the second generation OtherTableDoc. The plus device has
    // no row, so the search climbs from its own class and stops at the second generation before it
    // reaches the base.
    for (const auto& c : cases) {
        CFrameWnd* frame = c.device->OpenGetInfoDocument();
        ASSERT_NE(frame, nullptr);
        CDocument* doc = c.device->GetDocument(CKorvaDevice::DOC_GETINFO);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetRuntimeClass(), c.doc);
        EXPECT_EQ(Title(frame), "R2 - Get Info");
        // Closing the document must also clear the device's entry for it. A stale pointer there
        // would make the next open activate a window that no longer exists.
        doc->OnCloseDocument();
        EXPECT_EQ(c.device->GetDocument(CKorvaDevice::DOC_GETINFO), nullptr);
    }
}

TEST_F(DeviceWindows, OneWindowOfAKindAndNoSecondOpenOfItWhileOneRuns)
{
    auto d = Make<CTidewell2Device>("R2");
    CFrameWnd* frame = d->OpenConfigDocument();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Title(frame), "R2 - K490-002 Configuration");
    // A second open activates the window: no other request.
    sim->ClearRecord("R2");
    // Getting the same frame back shows that no second window was made, and the record shows that
    // the configuration was not read again.
    EXPECT_EQ(d->OpenConfigDocument(), frame);
    // The previous session may still be closing when the record is cleared, so short spx packets
    // are let through. A longer one, or any other service, would mean a new request.
    for (const auto& e : sim->Record("R2")) // at most the end of the last session's connection
        EXPECT_TRUE(e.service == "spx" && std::stoi(e.field("len")) <= 12) << e.service << " " << e.field("len");
    EXPECT_TRUE(d->HasOpenDocuments());

    // While one open of a kind runs, an open of that kind on any device returns at once;
    // another kind is not held up.
    ML_ADDRESS a = Address("R2");
    // Three devices now share one router, which shows that the guard goes by the kind of window
    // and not by the device or its address.
    NestedOpenDevice nested(nullptr, "R2", &a, 1);
    auto other = Make<CTidewell2Device>("R2");
    nested.other = other.get();
    ktw::ClearTraceLog();
    // The outer open reaches CreateConfigTemplate, which asks the other device for a configuration
    // and then for a routing window. The first is turned away by the guard; the second gets as far
    // as the missing table row. Both give null, and only the trace below tells the two apart.
    CFrameWnd* nestedFrame = nested.OpenConfigDocument();
    ASSERT_NE(nestedFrame, nullptr);
    EXPECT_EQ(nested.nestedConfig, nullptr);
    EXPECT_EQ(other->GetDocument(CKorvaDevice::DOC_CONFIG), nullptr);
    EXPECT_EQ(TracesWith("Could not create template for routing table").size(), 1u); // it ran
    // After it, the kind opens again.
    EXPECT_NE(other->OpenConfigDocument(), nullptr);
    app.CloseAllDocuments(TRUE);
    // Closes what the application's own pass may have left, while the devices are still alive,
    // since a document outlasting its device would refer to a destroyed object. The casts give the
    // braced list a single element type.
    for (CKorvaDevice* dev : {static_cast<CKorvaDevice*>(d.get()), static_cast<CKorvaDevice*>(&nested), static_cast<CKorvaDevice*>(other.get())})
        if (CDocument* doc = dev->GetDocument(CKorvaDevice::DOC_CONFIG))
            doc->OnCloseDocument();
}

TEST_F(DeviceWindows, AFailedReceiveOpensNoWindowAndSaysSoOnce)
{
    auto d = Make<CTidewell2Device>("SILENT");
    // Makes the router refuse the sftp login, so the open fails while receiving, after the
    // template has been found.
    sim->Fault("SILENT", R"({"kind": "refuse_login", "service": "sftp"})");
    driver.ExpectBox("K490 Management Facility was unable to communicate with SILENT.", IDOK);
    EXPECT_EQ(d->OpenConfigDocument(), nullptr);
    EXPECT_EQ(driver.PendingExpectations(), 0u);
    // The transcript holds exactly the one box: the layers that pass the failure upwards must not
    // each report it.
    EXPECT_EQ(driver.Transcript().size(), 1u);
    EXPECT_EQ(d->GetDocument(CKorvaDevice::DOC_CONFIG), nullptr);
    EXPECT_FALSE(d->HasOpenDocuments());
    // The frame must not stay behind when its document could not be filled.
    EXPECT_TRUE(main->MDIChildren().empty());
    // The simulator is shared by the suite, so a fault left in place would hit later tests that
    // use this router.
    sim->ClearFaults("SILENT");
}

TEST_F(DeviceWindows, TheLastWindowAsksTheOwnerOnceToDeleteTheDevice)
{
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    ML_ADDRESS a = Address("R2");
    // Declared after the owner, so the device is destroyed first and its owner pointer stays valid
    // throughout.
    CTidewell2Device owned(&owner, "R2", &a, 1);
    ASSERT_NE(owned.OpenConfigDocument(), nullptr);
    // The password is set after the window has opened, so that closing the window is the only step
    // left that can clear it.
    owned.SetPassword(CString("kept"));
    owned.GetDocument(CKorvaDevice::DOC_CONFIG)->OnCloseDocument();
    // Lets the pending messages run before the requests are counted; a second request still
    // waiting would otherwise be missed.
    driver.Drain();
    ASSERT_EQ(owner.deletes.size(), 1u);
    EXPECT_EQ(owner.deletes[0].first, 0u); // not forced
    EXPECT_EQ(owner.deletes[0].second, reinterpret_cast<LPARAM>(&owned));
    EXPECT_STREQ(owned.GetPassword(), ""); // the login is forgotten

    // Without an owner the device and its login stay.
    CTidewell2Device alone(nullptr, "R2", &a, 1);
    ASSERT_NE(alone.OpenConfigDocument(), nullptr);
    alone.SetPassword(CString("kept"));
    alone.GetDocument(CKorvaDevice::DOC_CONFIG)->OnCloseDocument();
    driver.Drain();
    // The count stays at 1, the request of the first device, since a device without an owner has
    // nobody to ask.
    EXPECT_EQ(owner.deletes.size(), 1u);
    EXPECT_STREQ(alone.GetPassword(), "kept");
    // The window is destroyed while the Owner object is still complete, so messages sent during
    // the destruction still reach its override.
    owner.DestroyWindow();
}

// Checks only the text, so no box is raised and no router restarts. The device is asked for its
// port status while the prompt is built: BUSY has states 4 and 5 and gets the plural form with the
// number 2.
TEST_F(DeviceWindows, TheRestartQuestionAfterASendWarnsOfConnectedUsers)
{
    auto busy = Make<CTidewell2Device>("BUSY");
    EXPECT_EQ(std::string(BuildRestartPrompt(IDP_CONFIG_SENT_RESTART, busy.get())),
              "The configuration was sent to the device, BUSY. The device must be restarted in order for the new "
              "configuration to take effect.\n\nThere are 2 users currently connected to the device BUSY.  "
              "Restarting the device will disconnect these users.\n\nDo you wish to restart the device now?");
    // One user without a name: "A user".
    auto one = Make<CTidewell2Device>("ONE");
    // State 4 counts and state 3 does not, which leaves one user and selects the singular wording.
    EXPECT_EQ(std::string(BuildRestartPrompt(IDP_CONFIG_SENT_RESTART, one.get())),
              "The configuration was sent to the device, ONE. The device must be restarted in order for the new "
              "configuration to take effect.\n\nA user is currently connected to the device ONE.  Restarting the "
              "device will disconnect this user.\n\nDo you wish to restart the device now?");
}

} // namespace
