// "NWNETAPI.DLL": the bindery library of the NetWare client, as a shared object that the
// console loads at run time and binds by name. It serves the file servers of the bindery store
// (store.h) to this process's connections (station.h): the store is opened on the first call,
// and every call is one transaction on it.
//
// The security byte of an object or property rules reads (low nibble) and writes (high
// nibble): 0 anyone attached, 1 logged in, 2 the object itself, 3 a supervisor (SUPERVISOR,
// or an object whose SECURITY_EQUALS holds SUPERVISOR); above 3 no caller. An object the
// caller may not read is not found; a property that refuses the caller answers NW_NO_PRIVILEGE.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bindery/nwnetapi.h"
#include "platform/bindery/station.h"
#include "platform/bindery/store.h"

using std::uint16_t;
using std::uint32_t;
using std::uint8_t;
using namespace ktw::nw;

// Each exported call except GetConnectionNumber and SetPreferredConnectionID hands a lambda to
// Run, which opens the store on first use, asks the fault rows, runs the lambda in a transaction
// and clears the outputs when the answer is not 0. Calls that name an object or property mostly go
// through Resolve, which fills a Target with the preferred connection, the caller's level and the
// rows found; Permits then weighs a security nibble against that caller. Connections, logins and
// the preferred connection live in g_lib.station, in memory, so attaching and logging in write
// nothing to the store.
#define NW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The cursor value with which a caller starts a scan; ScanBinderyObject turns it into 0 before it
// asks the store for the next object.
constexpr uint32_t kScanStart = 0xFFFFFFFF;
// One byte more than the longest name, for the terminating NUL. Callers' name buffers must be this
// large.
constexpr std::size_t kNameBuffer = kMaxObjectName + 1;

// The process's one view of the bindery. The library is called from one thread.
struct Library {
    // Closed is left once, for Open or for Unusable, and neither of those is left again while the
    // process runs.
    enum class State { Closed, Open, Unusable };
    State state = State::Closed;
    Store store;
    Station station;
};
Library g_lib;

// Reached only while the state is Closed, so the message is printed once, however many calls are
// refused afterwards.
void Unusable(const std::string& path, const std::string& why)
{
    std::fprintf(stderr, "nwnetapi.dll: %s: the bindery store is unusable: %s\n", path.c_str(), why.c_str());
    g_lib.state = Library::State::Unusable;
}

// Opens the store and loads the station on the first call; later calls only read the state. A
// failed opening is remembered and not tried again, so every later call is refused at once.
bool EnsureOpen()
{
    if (g_lib.state != Library::State::Closed)
        return g_lib.state == Library::State::Open;
    const std::string path = StorePath();
    try {
        std::string why;
        // Open reports trouble in two ways, by its result with a reason or by an exception; both
        // end in Unusable.
        if (g_lib.store.Open(path, &why) == Store::Opened::Unusable) {
            Unusable(path, why);
            return false;
        }
        // Station rows and fault rows are read inside one transaction and then kept in memory.
        // Changes made to those rows in the store afterwards do not reach this process.
        Store::Transaction t(g_lib.store, false);
        g_lib.station.Load(g_lib.store.Station(), g_lib.store.Faults());
        t.Commit();
    } catch (const std::exception& e) {
        Unusable(path, e.what());
        return false;
    }
    // Set last, after the station is loaded, so that no call can find the library open with its
    // connections and faults still missing.
    g_lib.state = Library::State::Open;
    return true;
}

// Runs one call as a transaction: the fault rows first, then body; a refusal or a failure of
// the store writes nothing and runs clear on the call's outputs.
template <typename Body, typename Clear>
int Run(const char* function, bool write, Body body, Clear clear)
{
    // This answer stands when EnsureOpen fails, since nothing below then changes it.
    int rc = NW_STORE_UNUSABLE;
    if (EnsureOpen()) {
        // Asking also counts the call, so it must happen exactly once per call and before the
        // body. A call refused later for a bad argument has still used up one of the counted
        // calls. A fault answers without starting a transaction.
        if (std::optional<int> fault = g_lib.station.Fault(function)) {
            rc = *fault;
        } else {
            try {
                // Only the Commit below keeps the body's writes. When the body answers a code or
                // throws, t goes out of scope uncommitted.
                Store::Transaction t(g_lib.store, write);
                rc = body(g_lib.store);
                if (rc == 0)
                    t.Commit();
            } catch (const std::exception&) {
                // Also catches a Commit that throws, when rc already holds the body's 0; without
                // this the caller would be told of success.
                rc = NW_STORE_UNUSABLE;
            }
        }
    }
    // The body may have filled the outputs before Commit failed, so they are cleared here, after
    // the transaction, and not in the body. Faults and an unusable store come through here as
    // well.
    if (rc != 0)
        clear();
    return rc;
}

void NoOutputs() {}

bool IsValidPattern(const char* pattern)
{
    if (!pattern)
        return false;
    std::string plain(pattern);
    // Wildcards are swapped for a plain character so that the rest of the pattern can be held to
    // the rules for names: "A*" is checked as "A_". Each wildcard still counts towards the length
    // limit.
    for (char& c : plain)
        if (c == '*' || c == '?')
            c = '_';
    return IsValidName(plain, kMaxObjectName);
}

// '*' matches any run of characters, '?' any one; both sides are in upper case.
bool Matches(std::string_view pattern, std::string_view name)
{
    // star is the place of the last '*' seen and mark the place in name where the text after it
    // was last tried. On a mismatch that '*' takes one more character and matching resumes behind
    // it. Pattern "*AB" on "AAB": the first A matches, B fails against the second A, mark moves to
    // 1, and then A and B match to the end. Going back to the latest '*' alone is enough, because
    // an earlier one could gain nothing more.
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may match nothing, can remain: "AB*" matches "AB",
    // while "AB?" does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool IsName(const char* name, std::size_t maxLength) { return name && IsValidName(name, maxLength); }

// Who makes a call: the level the security nibbles are compared with, and the object logged in.
struct Caller {
    int level = 0; // 0 attached, 1 logged in, 3 supervisor
    // Id of the object logged in; it stays 0 for a caller who is only attached, whose level of 0
    // keeps it from being compared with an owner.
    std::int64_t self = 0;
};

// Works out the level anew on each call, so a change to SECURITY_EQUALS counts from the next call
// on. The name and type tested come from the copy of the object that was kept at login. Level 2 is
// never given, as nibble 2 asks for ownership and not for a rank.
Caller Who(Store& s, const Connection& conn)
{
    if (!conn.login)
        return {};
    const Object& user = *conn.login;
    bool supervisor = user.type == NW_OT_USER && user.name == "SUPERVISOR";
    if (!supervisor) {
        std::optional<Property> equals = s.FindProperty(user.id, "SECURITY_EQUALS");
        std::optional<Object> root = s.FindObject(conn.server.id, "SUPERVISOR", NW_OT_USER);
        // SUPERVISOR is looked up on the connection's own server. If the property or that object
        // is missing, or the property is an item and not a set, the caller stays at level 1.
        supervisor = equals && root && equals->IsSet() && s.IsMember(equals->id, root->id);
    }
    return {supervisor ? 3 : 1, user.id};
}

// owner: the object the nibble guards (the object itself, or the property's object).
bool Permits(unsigned nibble, const Caller& who, std::int64_t owner)
{
    switch (nibble) {
    case 0:
        return true;
    case 1:
        return who.level >= 1;
    case 2:
        // A supervisor passes for any object; others must be logged in as the owner itself.
        return who.level >= 3 || (who.level >= 1 && who.self == owner);
    case 3:
        return who.level >= 3;
    default:
        return false;
    }
}
// A security byte of 0x31 gives 1 for reading, anyone logged in, and 3 for writing, supervisors
// only.
unsigned ReadNibble(uint8_t security) { return security & 0x0F; }
unsigned WriteNibble(uint8_t security) { return security >> 4; }

// What a by-name call addresses: the object (and property, when named) in the preferred
// server's bindery, as the caller sees it.
struct Target {
    // Points into the station's own connections; the Target does not own it.
    Connection* conn = nullptr;
    Caller who;
    Object object;
    Property property;
};

// Fills t step by step and answers the first code that applies: connection, arguments, object,
// property. A null propertyName ends the work at the object. The property is found but its
// security is not checked here; that is left to the caller, since reading, writing and deleting
// need different nibbles. t is complete only when the answer is 0.
int Resolve(Store& s, const char* objectName, uint16_t objectType, const char* propertyName, Target& t)
{
    t.conn = g_lib.station.Preferred();
    if (!t.conn)
        return NW_NOT_ATTACHED;
    if (!IsName(objectName, kMaxObjectName) || objectType == NW_OT_WILD)
        return NW_BAD_ARGUMENT;
    if (propertyName && !IsName(propertyName, kMaxPropertyName))
        return NW_BAD_ARGUMENT;
    t.who = Who(s, *t.conn);
    std::optional<Object> o = s.FindObject(t.conn->server.id, objectName, objectType);
    // An object hidden from the caller gets the same answer as one that does not exist, so its
    // presence is not given away.
    if (!o || !Permits(ReadNibble(o->security), t.who, o->id))
        return NW_NO_SUCH_OBJECT;
    t.object = *o;
    if (!propertyName)
        return 0;
    std::optional<Property> p = s.FindProperty(o->id, propertyName);
    if (!p)
        return NW_NO_SUCH_PROPERTY;
    t.property = *p;
    return 0;
}

// Resolve, for a property of the kind the call needs, that the caller may read or write.
int ResolveProperty(Store& s, const char* objectName, uint16_t objectType, const char* propertyName, bool set,
                    bool write, Target& t)
{
    if (int rc = Resolve(s, objectName, objectType, propertyName, t))
        return rc;
    // The kind is checked before the security byte, so a set call on an item property answers
    // NW_NOT_SET_PROPERTY even to a caller without privilege.
    if (t.property.IsSet() != set)
        return set ? NW_NOT_SET_PROPERTY : NW_NOT_ITEM_PROPERTY;
    const uint8_t sec = t.property.security;
    // The nibble is the property's, but the owner for nibble 2 is the object that holds the
    // property.
    if (!Permits(write ? WriteNibble(sec) : ReadNibble(sec), t.who, t.object.id))
        return NW_NO_PRIVILEGE;
    return 0;
}

enum class SetOp { Add, Test, Remove };

// Shared body of the three set calls. function must be the exported name, as the fault rows are
// matched against it. Test needs a read-only transaction and the read nibble, while Add and Remove
// need the write nibble.
int SetMember(const char* function, SetOp op, const char* objectName, uint16_t objectType, const char* setProperty,
              const char* memberName, uint16_t memberType)
{
    return Run(
        function, op != SetOp::Test,
        [&](Store& s) -> int {
            Target t;
            if (int rc = ResolveProperty(s, objectName, objectType, setProperty, true, op != SetOp::Test, t))
                return rc;
            if (!IsName(memberName, kMaxObjectName) || memberType == NW_OT_WILD)
                return NW_BAD_ARGUMENT;
            // The member is looked up on the same server as the set, and only after the caller has
            // been allowed to use the property.
            std::optional<Object> member = s.FindObject(t.conn->server.id, memberName, memberType);
            if (!member)
                return NW_NO_SUCH_OBJECT;
            const bool in = s.IsMember(t.property.id, member->id);
            switch (op) {
            case SetOp::Test:
                return in ? 0 : NW_NO_SUCH_MEMBER;
            case SetOp::Add:
                if (in)
                    return NW_MEMBER_ALREADY_EXISTS;
                s.AddMember(t.property.id, member->id);
                return 0;
            case SetOp::Remove:
                if (!in)
                    return NW_NO_SUCH_MEMBER;
                s.RemoveMember(t.property.id, member->id);
                return 0;
            }
            // Each SetOp returns inside the switch; this line only gives the lambda an answer on
            // every path.
            return NW_BAD_ARGUMENT;
        },
        NoOutputs);
}

void CopyName(char* out, const std::string& name)
{
    if (!out)
        return;
    // A longer name is cut so that the NUL still fits: at most kMaxObjectName characters and the
    // NUL are written.
    const std::size_t n = std::min(name.size(), kNameBuffer - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

} // namespace

NW_EXPORT int ScanBinderyObject(const char* searchName, uint16_t searchType, uint32_t* objectId, char* objectName,
                                uint16_t* objectType, uint8_t* hasProperties, uint8_t* objectFlag,
                                uint8_t* objectSecurity)
{
    // objectId is not cleared: it is the scan's cursor, and after a refusal it still holds what
    // the caller passed in.
    auto clear = [&] {
        CopyName(objectName, "");
        if (objectType)
            *objectType = 0;
        if (hasProperties)
            *hasProperties = 0;
        if (objectFlag)
            *objectFlag = 0;
        if (objectSecurity)
            *objectSecurity = 0;
    };
    return Run(
        "ScanBinderyObject", false,
        [&](Store& s) -> int {
            if (!objectId || !IsValidPattern(searchName))
                return NW_BAD_ARGUMENT;
            // A station attached nowhere has nothing to scan: the scan ends at once.
            Connection* conn = g_lib.station.Preferred();
            if (!conn)
                return NW_NO_SUCH_OBJECT;
            const Caller who = Who(s, *conn);
            const std::string pattern = UpperName(searchName);
            // The cursor is the id of the last object returned. 0xFFFFFFFF becomes 0, the start,
            // while 7 stays 7 and the scan goes on after object 7.
            const std::int64_t after = *objectId == kScanStart ? 0 : *objectId;
            // Objects the caller may not read are passed over inside the search, so they neither
            // end the scan nor show as gaps. The pattern is put in upper case beforehand because
            // Matches compares characters exactly.
            std::optional<Object> o = s.NextObject(conn->server.id, searchType, after, [&](const Object& c) {
                return Permits(ReadNibble(c.security), who, c.id) && Matches(pattern, c.name);
            });
            if (!o)
                return NW_NO_SUCH_OBJECT;
            *objectId = static_cast<uint32_t>(o->id);
            CopyName(objectName, o->name);
            if (objectType)
                *objectType = o->type;
            // The flag is 0xFF for yes, not 1, so callers should test for non-zero.
            if (hasProperties)
                *hasProperties = s.HasProperties(o->id) ? 0xFF : 0;
            if (objectFlag)
                *objectFlag = o->flag;
            if (objectSecurity)
                *objectSecurity = o->security;
            return 0;
        },
        clear);
}

NW_EXPORT int AddBinderyObjectToSet(const char* objectName, uint16_t objectType, const char* setProperty,
                                    const char* memberName, uint16_t memberType)
{
    return SetMember("AddBinderyObjectToSet", SetOp::Add, objectName, objectType, setProperty, memberName,
                     memberType);
}

NW_EXPORT int IsBinderyObjectInSet(const char* objectName, uint16_t objectType, const char* setProperty,
                                   const char* memberName, uint16_t memberType)
{
    return SetMember("IsBinderyObjectInSet", SetOp::Test, objectName, objectType, setProperty, memberName,
                     memberType);
}

NW_EXPORT int DeleteBinderyObjectFromSet(const char* objectName, uint16_t objectType, const char* setProperty,
                                         const char* memberName, uint16_t memberType)
{
    return SetMember("DeleteBinderyObjectFromSet", SetOp::Remove, objectName, objectType, setProperty, memberName,
                     memberType);
}

NW_EXPORT int DeleteProperty(const char* objectName, uint16_t objectType, const char* propertyName)
{
    return Run(
        "DeleteProperty", true,
        [&](Store& s) -> int {
            Target t;
            if (int rc = Resolve(s, objectName, objectType, propertyName, t))
                return rc;
            // Deleting needs the write nibble of both the object and the property. The property's
            // read nibble is not asked.
            if (!Permits(WriteNibble(t.object.security), t.who, t.object.id) ||
                !Permits(WriteNibble(t.property.security), t.who, t.object.id))
                return NW_NO_PRIVILEGE;
            s.DeleteProperty(t.property.id);
            return 0;
        },
        NoOutputs);
}

NW_EXPORT uint16_t GetConnectionNumber()
{
    // Run is not used here: the result is a connection number and not a completion code, so an
    // unusable store shows as 0.
    if (!EnsureOpen())
        return 0;
    // A fault's result is handed back as if it were the connection number, cut to 16 bits.
    if (std::optional<int> fault = g_lib.station.Fault("GetConnectionNumber"))
        return static_cast<uint16_t>(*fault);
    // This station is the file server's only one, numbered as its connection id.
    return g_lib.station.PreferredId();
}

NW_EXPORT void SetPreferredConnectionID(uint16_t connectionId)
{
    // There is no result to carry a refusal, so an unusable store or a fault of whatever value
    // leaves the preferred connection as it was.
    if (!EnsureOpen() || g_lib.station.Fault("SetPreferredConnectionID"))
        return;
    g_lib.station.SetPreferred(connectionId);
}

NW_EXPORT int AttachToFileServer(const char* serverName, uint16_t* connectionId)
{
    return Run(
        "AttachToFileServer", false,
        [&](Store& s) -> int {
            if (!connectionId || !IsName(serverName, kMaxObjectName))
                return NW_BAD_ARGUMENT;
            std::optional<Server> server = s.FindServer(serverName);
            if (!server)
                return NW_NO_SUCH_OBJECT;
            // Attaching twice to one server gives the same id again. It does not change the
            // preferred connection; SetPreferredConnectionID must be called before by-name calls
            // go to the new server.
            const uint16_t id = g_lib.station.Attach(*server);
            if (id == 0)
                return NW_NO_FREE_CONNECTION;
            *connectionId = id;
            return 0;
        },
        [&] {
            if (connectionId)
                *connectionId = 0;
        });
}

NW_EXPORT int GetConnectionID(const char* serverName, uint16_t* connectionId)
{
    return Run(
        "GetConnectionID", false,
        [&](Store& s) -> int {
            if (!connectionId || !IsName(serverName, kMaxObjectName))
                return NW_BAD_ARGUMENT;
            std::optional<Server> server = s.FindServer(serverName);
            // An unknown server and a known one without a connection both end as id 0, and so as
            // NW_NOT_ATTACHED.
            const uint16_t id = server ? g_lib.station.IdOf(server->id) : 0;
            if (id == 0)
                return NW_NOT_ATTACHED;
            *connectionId = id;
            return 0;
        },
        [&] {
            if (connectionId)
                *connectionId = 0;
        });
}

NW_EXPORT int GetConnectionInformation(uint16_t connectionNumber, char* objectName, uint16_t* objectType,
                                       uint32_t* objectId, uint8_t* loginTime)
{
    return Run(
        "GetConnectionInformation", false,
        [&](Store&) -> int {
            Connection* conn = g_lib.station.Preferred();
            if (!conn)
                return NW_NOT_ATTACHED;
            // The preferred connection's own number is the only one that can be asked about.
            if (connectionNumber != g_lib.station.PreferredId())
                return NW_NO_SUCH_CONNECTION;
            if (!conn->login)
                return NW_NOT_LOGGED_IN;
            CopyName(objectName, conn->login->name);
            if (objectType)
                *objectType = conn->login->type;
            if (objectId)
                *objectId = static_cast<uint32_t>(conn->login->id);
            // The caller's buffer must hold the seven bytes that Station::LogIn fills: year,
            // month, day, hour, minute, second, weekday. The clear step below zeroes the same
            // seven.
            if (loginTime)
                std::memcpy(loginTime, conn->loginTime.data(), conn->loginTime.size());
            return 0;
        },
        [&] {
            CopyName(objectName, "");
            if (objectType)
                *objectType = 0;
            if (objectId)
                *objectId = 0;
            if (loginTime)
                std::memset(loginTime, 0, 7);
        });
}

NW_EXPORT int LoginToFileServer(const char* objectName, uint16_t objectType, const char* password)
{
    return Run(
        "LoginToFileServer", false,
        [&](Store& s) -> int {
            Connection* conn = g_lib.station.Preferred();
            if (!conn)
                return NW_NOT_ATTACHED;
            if (!IsName(objectName, kMaxObjectName) || !password)
                return NW_BAD_ARGUMENT;
            // An unknown name is refused as a wrong password is, so that a login tells nothing.
            std::optional<Object> user = s.FindObject(conn->server.id, objectName, objectType);
            if (!user || !s.CheckPassword(*user, password))
                return NW_BAD_PASSWORD;
            // Replaces any earlier login on this connection; other connections keep theirs.
            Station::LogIn(*conn, *user);
            return 0;
        },
        NoOutputs);
}

NW_EXPORT int CreateBinderyObject(const char* objectName, uint16_t objectType, uint8_t objectFlag,
                                  uint8_t objectSecurity)
{
    return Run(
        "CreateBinderyObject", true,
        [&](Store& s) -> int {
            Connection* conn = g_lib.station.Preferred();
            if (!conn)
                return NW_NOT_ATTACHED;
            if (!IsName(objectName, kMaxObjectName) || objectType == NW_OT_WILD)
                return NW_BAD_ARGUMENT;
            // There is no object yet whose write nibble could be asked, so creation is kept for
            // supervisors.
            if (Who(s, *conn).level < 3)
                return NW_NO_PRIVILEGE;
            // The lookup ignores read security, so an object hidden even from supervisors, by a
            // nibble above 3, still counts as a duplicate.
            if (s.FindObject(conn->server.id, objectName, objectType))
                return NW_OBJECT_EXISTS;
            s.CreateObject(conn->server.id, objectName, objectType, objectFlag, objectSecurity);
            return 0;
        },
        NoOutputs);
}

NW_EXPORT int CreateProperty(const char* objectName, uint16_t objectType, const char* propertyName,
                             uint8_t propertyFlags, uint8_t propertySecurity)
{
    return Run(
        "CreateProperty", true,
        [&](Store& s) -> int {
            Target t;
            // No property name is passed, since Resolve would answer NW_NO_SUCH_PROPERTY for the
            // one about to be created. The name is therefore checked separately below.
            if (int rc = Resolve(s, objectName, objectType, nullptr, t))
                return rc;
            if (!IsName(propertyName, kMaxPropertyName))
                return NW_BAD_ARGUMENT;
            if (!Permits(WriteNibble(t.object.security), t.who, t.object.id))
                return NW_NO_PRIVILEGE;
            if (s.FindProperty(t.object.id, propertyName))
                return NW_PROPERTY_EXISTS;
            s.CreateProperty(t.object.id, propertyName, propertyFlags, propertySecurity);
            return 0;
        },
        NoOutputs);
}

NW_EXPORT int WritePropertyValue(const char* objectName, uint16_t objectType, const char* propertyName,
                                 int segment, const uint8_t* value, uint8_t moreSegments)
{
    return Run(
        "WritePropertyValue", true,
        [&](Store& s) -> int {
            Target t;
            if (int rc = ResolveProperty(s, objectName, objectType, propertyName, false, true, t))
                return rc;
            if (!value)
                return NW_BAD_ARGUMENT;
            // Segments are written in order: one that exists, or the next after the last.
            if (segment < 1 || segment > kMaxSegment || segment > s.LastSegment(t.property.id) + 1)
                return NW_NO_SUCH_SEGMENT;
            Segment data;
            // A whole segment is copied whatever the value's real length, so the caller's buffer
            // must be of full segment size. With a last segment of 2, segments 1 to 3 reach this
            // point and 4 is refused.
            std::memcpy(data.data(), value, data.size());
            s.WriteSegment(t.property.id, segment, data, moreSegments == 0);
            return 0;
        },
        NoOutputs);
}

// A build without this entry point stands for an older client library.
#ifndef NWNETAPI_WITHOUT_READPROPERTYVALUE
NW_EXPORT int ReadPropertyValue(const char* objectName, uint16_t objectType, const char* propertyName, int segment,
                                uint8_t* value, uint8_t* moreSegments, uint8_t* propertyFlags)
{
    return Run(
        "ReadPropertyValue", false,
        [&](Store& s) -> int {
            Target t;
            if (int rc = ResolveProperty(s, objectName, objectType, propertyName, false, false, t))
                return rc;
            if (!value)
                return NW_BAD_ARGUMENT;
            // A number outside 1 to kMaxSegment never reaches the store and gets the same answer
            // as a segment that is missing.
            std::optional<Segment> data =
                segment >= 1 && segment <= kMaxSegment ? s.ReadSegment(t.property.id, segment) : std::nullopt;
            if (!data)
                return NW_NO_SUCH_SEGMENT;
            std::memcpy(value, data->data(), data->size());
            // Taken from the last segment stored: with three segments, reading 1 or 2 gives 0xFF
            // and reading 3 gives 0.
            if (moreSegments)
                *moreSegments = s.LastSegment(t.property.id) > segment ? 0xFF : 0;
            if (propertyFlags)
                *propertyFlags = t.property.flags;
            return 0;
        },
        [&] {
            // A failed call zeroes the full segment, so the buffer must be of full size even when
            // the read is refused.
            if (value)
                std::memset(value, 0, kSegmentSize);
            if (moreSegments)
                *moreSegments = 0;
            if (propertyFlags)
                *propertyFlags = 0;
        });
}
#endif
