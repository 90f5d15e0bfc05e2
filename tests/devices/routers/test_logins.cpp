// The router classes against simulated routers: the login with its retry and the Enter
// Administrator Password prompt, the version and port count read once, the Get Info atoms,
// the port reset and the administrator password written into the configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/shared/ids.h"
#include "devices/routers/tidewelldevices.h"
#include "msglib/password.h"
#include "msglib/records.h"
#include "tests/devices/simwindows.h"

namespace {

std::string Caption(HWND w)
{
    char text[128] = {};
    GetWindowText(w, text, sizeof text);
    return text;
}

class Logins : public devtest::SimWindows {
protected:
    static void SetUpTestSuite()
    {
        StartSim({
            R"({"name": "OPENED", "type": "K490-002", "sap_interval": 0})",
            R"({"name": "LOCKED", "type": "K490-002", "sap_interval": 0, "users": {"root": "secret"}})",
            R"({"name": "DIGEST", "type": "0x01CC", "sap_interval": 0, "admin_password": "Secret"})",
            // Versions: a standard type's 1.0.0 is older, 1.0.1 newer; another type needs more than 2.0.
            R"({"name": "OLD100", "type": "K490-002", "sap_interval": 0,
                "profile": {"values": {"image": [1, 0, 0, 46, 0], "port_count2": 2}}})",
            R"({"name": "NEW101", "type": "K490-002", "sap_interval": 0,
                "profile": {"values": {"image": [1, 0, 1, 46, 0], "port_count2": 2}}})",
            R"({"name": "OTHER205", "type": "0x056C", "sap_interval": 0,
                "profile": {"values": {"image": [2, 0, 5, 46, 0], "port_count2": 6}}})",
            R"({"name": "OTHER21", "type": "0x056C", "sap_interval": 0,
                "profile": {"values": {"image": [2, 1, 0, 46, 0], "port_count2": 6}}})",
            R"({"name": "PLUS", "type": "K490-012", "sap_interval": 0})",
            R"({"name": "STORE", "type": "K490-002", "sap_interval": 0, "users": {"root": "secret"}})",
        });
    }
    static void TearDownTestSuite() { StopSim(); }
};

TEST_F(Logins, ARefusedLoginTriesTheCallersPasswordThenPromptsUntilCancel)
{
    // Refused with the defaults, the caller's password is tried once; without the prompt
    // flag that ends it, silently.
    auto locked = Make<CTidewell2Device>("LOCKED");
    char password[17] = "wrong";
    EXPECT_FALSE(locked->Authenticate("root", password, FALSE));
    EXPECT_EQ(driver.Transcript().size(), 0u);

    // The prompt: a wrong entry is refused by the router and asked again; Cancel ends it.
    std::vector<std::string> captions;
    driver.Then([&] {
        captions.push_back(Caption(driver.Active()));
        driver.SetText(IDC_ADMIN_PASSWORD, "guess");
        driver.Click(IDOK);
    });
    driver.Then([&] {
        captions.push_back(Caption(driver.Active()));
        driver.Click(IDCANCEL);
    });
    EXPECT_FALSE(locked->Authenticate("root", password, TRUE));
    EXPECT_EQ(captions, (std::vector<std::string>{"LOCKED-  Enter Administrator Password",
                                                  "LOCKED-  Enter Administrator Password"}));
    EXPECT_EQ(driver.Transcript().size(), 0u); // no message on Cancel
    EXPECT_STREQ(password, "wrong");

    // The right password: logged in, and the caller's buffer holds it for the next device.
    driver.Then([&] {
        driver.SetText(IDC_ADMIN_PASSWORD, "secret");
        driver.Click(IDOK);
    });
    EXPECT_TRUE(locked->Authenticate("root", password, TRUE));
    EXPECT_STREQ(password, "secret");
    EXPECT_STREQ(locked->GetPassword(), "secret");
    EXPECT_EQ(driver.PendingActions(), 0u);

    // An open router logs in at once; the download modes need no request at all.
    EXPECT_TRUE(Make<CTidewell2Device>("OPENED")->Authenticate("root", password, FALSE));
    for (u16 socket : {u16{0x829D}, u16{0x829E}}) {
        ML_ADDRESS boot = Address("LOCKED");
        boot.socket = socket;
        CTidewell2Device booting(nullptr, "LOCKED", &boot, 1);
        sim->ClearRecord("LOCKED");
        EXPECT_TRUE(booting.Authenticate("root", password, FALSE));
        EXPECT_TRUE(sim->Record("LOCKED").empty()) << socket;
    }
}

TEST_F(Logins, TheDigestLoginPromptsOnceAndSaysWhenThePasswordIsWrong)
{
    char password[17] = {};
    auto digest = Make<CKorvaDevice>("DIGEST");
    driver.Then([&] {
        driver.SetText(IDC_ADMIN_PASSWORD, "nope");
        driver.Click(IDOK);
    });
    driver.ExpectBox("Invalid administrator password.", IDOK);
    EXPECT_FALSE(digest->Authenticate("root", password, TRUE));
    driver.Then([&] {
        driver.SetText(IDC_ADMIN_PASSWORD, "SECRET"); // the digest is of the lower-cased text
        driver.Click(IDOK);
    });
    EXPECT_TRUE(digest->Authenticate("root", password, TRUE));
    EXPECT_STREQ(password, "SECRET");
    // Cancel: no login and no message.
    std::strcpy(password, "other");
    driver.Then([&] { driver.Click(IDCANCEL); });
    EXPECT_FALSE(Make<CKorvaDevice>("DIGEST")->Authenticate("root", password, TRUE));
    EXPECT_EQ(driver.PendingExpectations(), 0u);
    EXPECT_EQ(driver.PendingActions(), 0u);
}

TEST_F(Logins, VersionDecidesThePortCountTheInfoPagesAndDialOut)
{
    struct {
        const char* router;
        bool newer, dialOut;
        u8 ports, page14, page15;
    } cases[] = {
        {"OLD100", false, false, 4, ATOM_INFO_PAGE_14, ATOM_INFO_PAGE_15},     // RS-232 count
        {"NEW101", true, true, 2, ATOM_INFO_PAGE_14_NEW, ATOM_INFO_PAGE_15_NEW}, // second count
        {"OTHER205", false, true, 4, ATOM_INFO_PAGE_14, ATOM_INFO_PAGE_15},   // keeps dial-out
        {"OTHER21", true, true, 6, ATOM_INFO_PAGE_14_NEW, ATOM_INFO_PAGE_15_NEW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.router);
        auto d = Make<CTidewell2Device>(c.router);
        const VersionBlock* v = d->GetVersionInfo();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(d->GetVersionInfo(), v); // read once
        EXPECT_EQ(d->SupportsDialOut() != FALSE, c.dialOut);
        EXPECT_EQ(d->GetPortCount(), c.ports);
        EXPECT_EQ(d->GetInfoRecordCode(13), ATOM_INFO_PAGE_13);
        EXPECT_EQ(d->GetInfoRecordCode(14), c.page14);
        EXPECT_EQ(d->GetInfoRecordCode(15), c.page15);
        EXPECT_EQ(d->GetInfoRecordCode(16), ATOM_NONE);
        // Cached: no further request for the count.
        sim->ClearRecord(c.router);
        EXPECT_EQ(d->GetPortCount(), c.ports);
        EXPECT_TRUE(sim->Record(c.router, "snmp").empty());
    }
    // The PLUS router takes the first of the two counts (8, 4) and has the modem page.
    auto plus = Make<CTidewellPlusDevice>("PLUS");
    EXPECT_EQ(plus->GetPortCount(), 8);
    EXPECT_EQ(plus->GetInfoRecordCode(16), ATOM_INFO_PAGE_16);
    EXPECT_EQ(Make<CTidewell2Device>("PLUS")->GetPortCount(), 4);
    // The codes every second-generation device answers.
    EXPECT_EQ(plus->GetConfigurationCode(), ATOM_CONFIG);
    EXPECT_EQ(plus->GetInfoCode(), ATOM_GENERAL_INFO);
    EXPECT_EQ(plus->GetUserListVersion(), 3);
    EXPECT_EQ(plus->GetPortRecordsCode(), ATOM_PORT_ROWS);
    CKorvaDevice base;
    EXPECT_EQ(base.GetUserListVersion(), 1);
    EXPECT_EQ(base.GetVersionInfo(), nullptr);
}

TEST_F(Logins, TheBaseCodesFollowTheSocketAndTheServerType)
{
    struct {
        u16 socket, type;
        u8 info, rows;
    } cases[] = {
        {0x4000, 0x01CC, ATOM_PORT_TABLE, ATOM_LEGACY_PORT_ROWS}, {0x4001, 0x056A, ATOM_PORT_STATUS, ATOM_PORT_ROWS},
        {0x829C, 0x056A, ATOM_PORT_STATUS, ATOM_PORT_ROWS},       {0x829D, 0x056A, ATOM_NONE, ATOM_NONE},
        {0x4000, 0x01CB, ATOM_PORT_TABLE, ATOM_PORT_USERS_ALT},
    };
    for (const auto& c : cases) {
        ML_ADDRESS a{};
        a.socket = c.socket;
        a.serverType = c.type;
        CKorvaDevice d(nullptr, "D", &a, 1);
        EXPECT_EQ(d.GetInfoCode(), c.info) << std::hex << c.socket;
        EXPECT_EQ(d.GetPortRecordsCode(), c.rows) << std::hex << c.socket << " " << c.type;
    }
}

TEST_F(Logins, APortResetSetsThePortToInitOnce)
{
    auto d = Make<CTidewell2Device>("OPENED");
    sim->ClearRecord("OPENED");
    EXPECT_EQ(d->ResetPort(3), 0u);
    std::vector<std::string> sets = SnmpSets("OPENED");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_NE(sets[0].find(".1.12.1.1.3.3="), std::string::npos) << sets[0];
    EXPECT_NE(sets[0].find("integer:2"), std::string::npos) << sets[0];
}

TEST_F(Logins, StoringThePasswordChangesOnlyAdminPass)
{
    devtest::Sections before = RouterSections("STORE");
    ASSERT_FALSE(before.empty());
    auto d = Make<CTidewell2Device>("STORE");
    char password[17] = "secret";
    ASSERT_TRUE(d->Authenticate("root", password, FALSE));
    d->SetPassword("changed");
    EXPECT_EQ(d->StorePasswordInDevice("changed"), 0u);
    devtest::Sections after = RouterSections("STORE");
    char plain[17] = {};
    PasswordToPlain(VERSION_3, after["[Security]"]["AdminPass"].c_str(), plain, 16);
    EXPECT_STREQ(plain, "changed");
    after["[Security]"]["AdminPass"] = before["[Security]"]["AdminPass"];
    EXPECT_EQ(after, before);
    // Without open windows the device forgets the login; the router now takes the new one.
    EXPECT_STREQ(d->GetPassword(), "");
    std::strcpy(password, "changed");
    EXPECT_TRUE(d->Authenticate("root", password, FALSE));
}

} // namespace
