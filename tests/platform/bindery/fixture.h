// The bindery stand-in under test: a store in the test's own folder, seeded by the nwbindery
// tool, and a fresh instance of the built "nwnetapi.dll" over it, bound by name as the console
// binds it.
#pragma once
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bindery/nwnetapi.h"
#include "tests/platform/win/tempdir.h"
#include "tests/run_command.h"

namespace ktwtest {

inline std::string ShellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

struct ToolResult {
    int exit = -1;
    std::string out;
    std::string err;
};

// Runs the built nwbindery with words.
inline ToolResult RunTool(const std::vector<std::string>& words)
{
    char errName[] = "/tmp/ktw-nwbindery-err-XXXXXX";
    const int fd = ::mkstemp(errName);
    ::close(fd);
    std::string command = ShellQuote(KTW_NWBINDERY);
    for (const std::string& w : words)
        command += " " + ShellQuote(w);
    command += " 2>" + ShellQuote(errName);
    ToolResult r;
    int status = 0;
    r.out = RunCommand(command, &status);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errName, std::ios::binary);
    std::ostringstream ss;
    ss << err.rdbuf();
    r.err = ss.str();
    std::filesystem::remove(errName);
    return r;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One instance of the library: a copy of the built file of its own, so that each starts
// from the store's station as a new process would.
class NwNetApi {
public:
    explicit NwNetApi(const std::string& folder)
    {
        static int instances = 0;
        const std::string copy = folder + "/nwnetapi-" + std::to_string(++instances) + ".dll";
        std::filesystem::copy_file(std::string(KTW_BINARY_DIR) + "/app/nwnetapi.dll", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        handle_ = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            ADD_FAILURE() << ::dlerror();
            return;
        }
        Bind(ScanBinderyObject, "ScanBinderyObject");
        Bind(AddBinderyObjectToSet, "AddBinderyObjectToSet");
        Bind(IsBinderyObjectInSet, "IsBinderyObjectInSet");
        Bind(DeleteProperty, "DeleteProperty");
        Bind(GetConnectionNumber, "GetConnectionNumber");
        Bind(SetPreferredConnectionID, "SetPreferredConnectionID");
        Bind(AttachToFileServer, "AttachToFileServer");
        Bind(GetConnectionInformation, "GetConnectionInformation");
        Bind(LoginToFileServer, "LoginToFileServer");
        Bind(GetConnectionID, "GetConnectionID");
        Bind(CreateBinderyObject, "CreateBinderyObject");
        Bind(DeleteBinderyObjectFromSet, "DeleteBinderyObjectFromSet");
        Bind(CreateProperty, "CreateProperty");
        Bind(WritePropertyValue, "WritePropertyValue");
        Bind(ReadPropertyValue, "ReadPropertyValue");
    }
    ~NwNetApi()
    {
        if (handle_)
            ::dlclose(handle_);
    }
    NwNetApi(const NwNetApi&) = delete;
    NwNetApi& operator=(const NwNetApi&) = delete;

    NWSCANBINDERYOBJECT ScanBinderyObject = nullptr;
    NWSETMEMBER AddBinderyObjectToSet = nullptr;
    NWSETMEMBER IsBinderyObjectInSet = nullptr;
    NWDELETEPROPERTY DeleteProperty = nullptr;
    NWGETCONNECTIONNUMBER GetConnectionNumber = nullptr;
    NWSETPREFERREDCONNECTIONID SetPreferredConnectionID = nullptr;
    NWSERVERCONNECTION AttachToFileServer = nullptr;
    NWGETCONNECTIONINFORMATION GetConnectionInformation = nullptr;
    NWLOGINTOFILESERVER LoginToFileServer = nullptr;
    NWSERVERCONNECTION GetConnectionID = nullptr;
    NWCREATEBINDERYOBJECT CreateBinderyObject = nullptr;
    NWSETMEMBER DeleteBinderyObjectFromSet = nullptr;
    NWCREATEPROPERTY CreateProperty = nullptr;
    NWWRITEPROPERTYVALUE WritePropertyValue = nullptr;
    NWREADPROPERTYVALUE ReadPropertyValue = nullptr;

    // The names a scan gives from the start, in order; the scan's ids must rise and its last
    // result must be non-zero.
    std::vector<std::string> Scan(const char* pattern, std::uint16_t type)
    {
        std::vector<std::string> names;
        std::uint32_t id = 0xFFFFFFFF;
        std::uint32_t last = 0;
        for (int guard = 0; guard < 1000; ++guard) {
            char name[48] = "x";
            std::uint16_t found = 0;
            if (ScanBinderyObject(pattern, type, &id, name, &found, nullptr, nullptr, nullptr) != 0) {
                EXPECT_STREQ(name, "");
                return names;
            }
            EXPECT_GT(id, last);
            EXPECT_TRUE(type == NW_OT_WILD || found == type);
            last = id;
            names.emplace_back(name);
        }
        ADD_FAILURE() << "the scan does not end";
        return names;
    }

    // The preferred connection's logged-in name, or the failure's code as text.
    std::string LoggedIn()
    {
        char name[48] = "x";
        std::uint16_t type = 0;
        std::uint32_t id = 0;
        std::uint8_t time[7] = {};
        const int rc = GetConnectionInformation(GetConnectionNumber(), name, &type, &id, time);
        return rc == 0 ? name : "error " + std::to_string(rc);
    }

    // Segment 1 of an item property as text, or the failure's code.
    std::string ReadText(const char* object, std::uint16_t type, const char* property)
    {
        std::uint8_t value[128];
        std::uint8_t more = 0x55, flags = 0x55;
        const int rc = ReadPropertyValue(object, type, property, 1, value, &more, &flags);
        if (rc != 0)
            return "error " + std::to_string(rc);
        return std::string(reinterpret_cast<const char*>(value), strnlen(reinterpret_cast<const char*>(value), 128));
    }

    int WriteText(const char* object, std::uint16_t type, const char* property, const std::string& text)
    {
        std::uint8_t value[128] = {};
        text.copy(reinterpret_cast<char*>(value), 127);
        return WritePropertyValue(object, type, property, 1, value, 0);
    }

private:
    template <typename F>
    void Bind(F& slot, const char* name)
    {
        slot = reinterpret_cast<F>(::dlsym(handle_, name));
        EXPECT_NE(slot, nullptr) << name;
    }
    void* handle_ = nullptr;
};

// A test's own configuration folder with the store in it, named by KTW_BINDERY_DB.
class BinderyTest : public ::testing::Test {
protected:
    BinderyTest() { temp.Save("KTW_BINDERY_DB", db); }

    // Seeds the store from script (one command a line).
    void Seed(const std::string& script)
    {
        const std::string file = temp.File("seed.txt");
        temp.Write("seed.txt", script);
        const ToolResult r = RunTool({"--db", db, "seed", file});
        ASSERT_EQ(r.exit, 0) << r.err;
    }

    // A new store of script in place of the test's store, and a new library instance over it.
    void Reseed(const std::string& script)
    {
        Unload();
        std::filesystem::remove(db);
        Seed(script);
    }

    std::vector<std::string> List(const std::string& server = "")
    {
        std::vector<std::string> words = {"--db", db, "list"};
        if (!server.empty())
            words.push_back(server);
        const ToolResult r = RunTool(words);
        EXPECT_EQ(r.exit, 0) << r.err;
        return Lines(r.out);
    }

    // The library, loaded on first use.
    NwNetApi& Lib()
    {
        if (!lib_)
            lib_ = std::make_unique<NwNetApi>(temp.Path());
        return *lib_;
    }
    // A new instance, as a new process would load it.
    NwNetApi& Reload()
    {
        Unload();
        return Lib();
    }
    void Unload() { lib_.reset(); }

    TempConfig temp;
    const std::string db = temp.File("bindery.db");

private:
    std::unique_ptr<NwNetApi> lib_;
};

// Two file servers; on FS1 a supervisor, a supervisor-equal, two users and two groups, the
// workstation attached to FS1 as the supervisor. Only SUPERVISOR and JOE have passwords.
inline const char* const kTwoServers = R"(init
server add FS1
server add FS2
user add FS1 SUPERVISOR --password Secret
user add FS1 BOSS --supervisor-equal
user add FS1 JOE --password joe
user add FS1 ANN
group add FS1 K490_DIALIN
group add FS1 SALES
member add FS1 K490_DIALIN JOE
dialback FS1 JOE 5551234
user add FS2 SUPERVISOR
user add FS2 CAROL
station FS1 SUPERVISOR --preferred
)";

} // namespace ktwtest
