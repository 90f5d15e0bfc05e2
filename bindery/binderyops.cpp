// The bindery editor's module functions over the bindery library's entry points.
#include "bindery/binderyops.h"

#include <cstring>
#include <iterator>
#include <string>

#include "platform/win/cp1252.h"

// Walks, reads and changes a NetWare bindery through the function pointers in g_network, which are
// filled only when the bindery library loaded whole, so a path to those pointers first passes a
// check that it is bound. Each kind of scan keeps its cursor in g_bindery between calls, which
// lets a user scan and a member scan run side by side, but not two scans of the same kind. Calls
// act on the preferred connection, so AttachToServer comes first when another server is wanted,
// then LoginToServer if its answer is not 0. Membership changes share one routine that takes the
// change and its reverse as parameters.
BINDERY_STATE g_bindery;

namespace {

constexpr std::uint32_t kScanStart = 0xFFFFFFFF;

// nwNetApi is set last at start-up, after every entry point was found, so this one test covers all
// the pointers.
bool Bound() { return g_network.nwNetApi != nullptr; }

void SetName(char* name, const char* text) { CopyBinderyText(name, kBinderyNameSize, text); }

// The next object of type after cursor whose name matches pattern; with sameType, an object of
// another type also ends the scan.
BOOL ScanNext(const char* pattern, std::uint16_t type, std::uint32_t& cursor, BOOL first, char* name, bool sameType)
{
    // The library moves the cursor on through the pointer it is given, so a later call with first
    // FALSE goes on behind the object found last.
    if (first)
        cursor = kScanStart;
    char found[kBinderyNameSize] = "";
    std::uint16_t foundType = 0;
    std::uint8_t hasProperties = 0, flag = 0, security = 0;
    const int rc = Bound() ? g_network.ScanBinderyObject(pattern, type, &cursor, found, &foundType, &hasProperties,
                                                         &flag, &security)
                           : NW_STORE_UNUSABLE;
    found[kBinderyNameSize - 1] = '\0';
    // An empty name counts as the end, as an error code does. name is emptied on every such exit,
    // so no earlier result stays in the caller's buffer.
    if (rc != 0 || found[0] == '\0' || (sameType && foundType != type)) {
        name[0] = '\0';
        return FALSE;
    }
    SetName(name, found);
    return TRUE;
}

// The three sets of a membership: the group's set holds the user, the user's sets the group.
struct MembershipSet {
    bool ofGroup;
    const char* property;
};
constexpr MembershipSet kMembershipSets[] = {
    {true, "GROUP_MEMBERS"},
    {false, "GROUPS_I'M_IN"},
    {false, "SECURITY_EQUALS"},
};

int ChangeSet(NWSETMEMBER change, const MembershipSet& set, const char* user, const char* group)
{
    // Swaps the two objects according to who owns the set: for GROUP_MEMBERS the group is the
    // owner and the user the member, for the other two the user is the owner and the group the
    // member.
    return set.ofGroup ? change(group, NW_OT_GROUP, set.property, user, NW_OT_USER)
                       : change(user, NW_OT_USER, set.property, group, NW_OT_GROUP);
}

// Runs change on the three sets; a set answering `passed` counts as done. A failure undoes the
// sets changed so far with undo. Answers 0, `passed` when every set answered it, or the failure.
int ChangeMembership(NWSETMEMBER change, NWSETMEMBER undo, int passed, const char* user, const char* group)
{
    if (!Bound())
        return NW_STORE_UNUSABLE;
    constexpr int kSets = static_cast<int>(std::size(kMembershipSets));
    // Marks only the sets this call itself altered. A set that already was as wanted must not be
    // undone, or a failure would take away a membership that was there before.
    bool changed[kSets] = {};
    int unchanged = 0;
    for (int i = 0; i < kSets; ++i) {
        const int rc = ChangeSet(change, kMembershipSets[i], user, group);
        if (rc == 0) {
            changed[i] = true;
        } else if (rc == passed) {
            ++unchanged;
        } else {
            // Example for adding: set 0 answers 0, set 1 answers 233, set 2 fails. Only set 0 is
            // undone, set 1 keeps the member it had, and the code of set 2 is answered.
            for (int j = i - 1; j >= 0; --j)
                if (changed[j])
                    ChangeSet(undo, kMembershipSets[j], user, group);
            return rc;
        }
    }
    // A mix of changed and passed sets is a success: with one set changed and two passed,
    // unchanged is 2 and the answer is 0.
    return unchanged == kSets ? passed : 0;
}

} // namespace

void CopyBinderyText(char* out, std::size_t size, const char* text)
{
    // size must be at least 1, since size - 1 would wrap at 0. With size 48 a text of 60
    // characters gives 47 and the terminator.
    const std::size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

BOOL ScanNextFileServer(char* name, BOOL first)
{
    return ScanNext("*", NW_OT_FILE_SERVER, g_bindery.fileServerScan, first, name, true);
}

BOOL ScanNextGroup(char* name, BOOL first)
{
    char pattern[kBinderyNameSize];
    // name is both the search text and the result, so the text is copied out before the scan
    // overwrites it. A caller going on with a scan of all groups has to empty name first, or the
    // last group found becomes the pattern.
    SetName(pattern, name[0] ? name : "*");
    return ScanNext(pattern, NW_OT_GROUP, g_bindery.groupScan, first, name, false);
}

BOOL ScanNextUser(char* name, BOOL first) { return ScanNext("*", NW_OT_USER, g_bindery.userScan, first, name, true); }

BOOL ScanNextGroupMember(char* name, const char* group, BOOL first)
{
    if (!ScanNext("*", NW_OT_USER, g_bindery.memberScan, first, name, true))
        return FALSE;
    // A user outside the group empties the name but still answers TRUE, because FALSE would end
    // the caller's loop before the remaining users were seen.
    if (g_network.IsBinderyObjectInSet(group, NW_OT_GROUP, "GROUP_MEMBERS", name, NW_OT_USER) != 0)
        name[0] = '\0';
    return TRUE;
}

BOOL IsBinderySupervisor()
{
    if (!Bound())
        return FALSE;
    char name[kBinderyNameSize] = "";
    std::uint16_t type = 0;
    std::uint32_t id = 0;
    std::uint8_t loginTime[7] = {};
    // The test goes on with a placeholder name when the connection can't be queried, so the answer
    // then depends on the SECURITY_EQUALS lookup for that name.
    if (g_network.GetConnectionInformation(g_network.GetConnectionNumber(), name, &type, &id, loginTime) != 0)
        SetName(name, "UNKNOWN");
    name[kBinderyNameSize - 1] = '\0';
    if (ktw::EqualNoCase1252(name, "SUPERVISOR"))
        return TRUE;
    return g_network.IsBinderyObjectInSet(name, NW_OT_USER, "SECURITY_EQUALS", "SUPERVISOR", NW_OT_USER) == 0;
}

BOOL CreateBinderyGroup(const char* name)
{
    // This check also answers FALSE when the library is not bound, so the calls below need no test
    // of their own.
    if (!IsBinderySupervisor())
        return FALSE;
    if (g_network.CreateBinderyObject(name, NW_OT_GROUP, 0, 0x31) != 0)
        return FALSE;
    return g_network.CreateProperty(name, NW_OT_GROUP, "GROUP_MEMBERS", NW_PF_SET, 0x31) == 0;
}

int AddUserToBinderyGroup(const char* user, const char* group)
{
    // The pointers may be null here; ChangeMembership tests for the library before it calls either
    // of them.
    return ChangeMembership(g_network.AddBinderyObjectToSet, g_network.DeleteBinderyObjectFromSet,
                            NW_MEMBER_ALREADY_EXISTS, user, group);
}

int RemoveUserFromBinderyGroup(const char* user, const char* group)
{
    const int rc = ChangeMembership(g_network.DeleteBinderyObjectFromSet, g_network.AddBinderyObjectToSet,
                                    NW_NO_SUCH_MEMBER, user, group);
    // Dial-back numbers belong to the dial-in group's members; leaving it drops the number.
    if (rc == 0 && ktw::EqualNoCase1252(group, kDialInGroup))
        g_network.DeleteProperty(user, NW_OT_USER, kDialBackProperty);
    return rc;
}

BOOL ReadDialBackNumber(const char* property, const char* user, char* number)
{
    // Emptied before anything can fail, so number is a valid string on every return.
    number[0] = '\0';
    if (!Bound())
        return FALSE;
    std::uint8_t value[kDialBackSize] = {};
    std::uint8_t more = 0, flags = 0;
    if (g_network.ReadPropertyValue(user, NW_OT_USER, property, 1, value, &more, &flags) != 0)
        return FALSE;
    // The length stops at 127, so a segment of 128 bytes without a zero still leaves room for the
    // terminator in number.
    const std::size_t n = strnlen(reinterpret_cast<const char*>(value), kDialBackSize - 1);
    std::memcpy(number, value, n);
    number[n] = '\0';
    return TRUE;
}

int WriteDialBackNumber(const char* property, const char* user, const char* number)
{
    if (!Bound())
        return NW_STORE_UNUSABLE;
    if (number[0] == '\0') {
        const int rc = g_network.DeleteProperty(user, NW_OT_USER, property);
        return rc == NW_NO_SUCH_PROPERTY ? 0 : rc;
    }
    std::uint8_t value[kDialBackSize] = {};
    std::uint8_t more = 0, flags = 0;
    bool created = false;
    // The read serves only to learn whether the property has a value; what it returns is thrown
    // away.
    if (g_network.ReadPropertyValue(user, NW_OT_USER, property, 1, value, &more, &flags) != 0) {
        // A property made earlier whose first write failed has no segment yet: it exists.
        const int rc = g_network.CreateProperty(user, NW_OT_USER, property, 0, 0x31);
        if (rc != 0 && rc != NW_PROPERTY_EXISTS)
            return rc;
        created = rc == 0;
    }
    // The read above may have left the old number in value. Without clearing, a shorter number
    // would be written with the tail of the longer one behind its terminator.
    std::memset(value, 0, sizeof value);
    std::memcpy(value, number, strnlen(number, kDialBackSize - 1));
    const int rc = g_network.WritePropertyValue(user, NW_OT_USER, property, 1, value, 0);
    // A property without its number is no dial-back number: the one made here goes again.
    if (rc != 0 && created)
        g_network.DeleteProperty(user, NW_OT_USER, property);
    return rc;
}

int AttachToServer(const char* server, BOOL* attached)
{
    if (attached)
        *attached = FALSE;
    if (!Bound())
        return NW_STORE_UNUSABLE;
    std::uint16_t id = 0;
    // An existing connection is used again, and only a server without one is attached.
    if (g_network.GetConnectionID(server, &id) != 0) {
        id = 0;
        const int rc = g_network.AttachToFileServer(server, &id);
        // No connection to prefer: the preferred one stays as it was.
        if (rc != 0 || id == 0)
            return rc != 0 ? rc : NW_NOT_ATTACHED;
    }
    // Set before the login state is known: attached TRUE with an answer other than 0 means that
    // the connection exists but its information could not be read, and the caller can then try a
    // login.
    if (attached)
        *attached = TRUE;
    // Has to come before the query below, which asks about the connection that is preferred at
    // that time.
    g_network.SetPreferredConnectionID(id);
    char name[kBinderyNameSize] = "";
    std::uint16_t type = 0;
    std::uint32_t objectId = 0;
    std::uint8_t loginTime[7] = {};
    return g_network.GetConnectionInformation(g_network.GetConnectionNumber(), name, &type, &objectId, loginTime);
}

BOOL LoginToServer(const char* user, const char* password)
{
    return Bound() && g_network.LoginToFileServer(user, NW_OT_USER, password) == 0;
}
