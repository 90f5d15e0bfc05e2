// The bindery editor's calls into the NetWare client's bindery library: scans of the preferred
// connection's file servers, groups, users and group members, the partner groups and their
// memberships, the users' dial-back numbers, attachment and login. Every call goes through the
// entry points that the network start-up bound (g_network).
#pragma once
#include <cstddef>
#include <cstdint>

#include "bindery/netstart.h"

// The bindery's own names: the partner edition's groups, the dial-back property, and the sets
// that hold a membership.
inline constexpr char kDialInGroup[] = "K490_DIALIN";
inline constexpr char kDialOutGroup[] = "K490_DIALOUT";
inline constexpr char kDialBackProperty[] = "KORVA_DIALBACK";

// A bindery object's name: at most 47 characters and the terminator.
constexpr int kBinderyNameSize = 48;
// A dial-back number: one 128-byte segment, at most 127 characters and the terminator.
constexpr int kDialBackSize = 128;

// Copies text into out (size bytes), cut to size - 1 characters and terminated.
void CopyBinderyText(char* out, std::size_t size, const char* text);

// Module-wide bindery state: the four scan cursors (object ids; 0xFFFFFFFF starts a scan
// afresh) and the login retry counter of a server change.
struct BINDERY_STATE {
    std::uint32_t fileServerScan = 0xFFFFFFFF;
    std::uint32_t groupScan = 0xFFFFFFFF;
    std::uint32_t userScan = 0xFFFFFFFF;
    std::uint32_t memberScan = 0xFFFFFFFF;
    std::uint16_t loginRetries = 0;
};
extern BINDERY_STATE g_bindery;

// The next file server, group or user of the preferred connection's bindery into name
// (kBinderyNameSize bytes); FALSE at the end. first restarts the scan. A group scan searches
// for the text already in name when it is not empty, else for every group.
BOOL ScanNextFileServer(char* name, BOOL first);
BOOL ScanNextGroup(char* name, BOOL first);
BOOL ScanNextUser(char* name, BOOL first);
// The next user, with name set to the user when a member of group and empty when not;
// FALSE at the end of the users. Callers pass over empty names.
BOOL ScanNextGroupMember(char* name, const char* group, BOOL first);

// TRUE when the preferred connection is logged in as SUPERVISOR or as an object whose
// SECURITY_EQUALS holds SUPERVISOR.
BOOL IsBinderySupervisor();
// A partner group with its GROUP_MEMBERS set; only a supervisor may make it.
BOOL CreateBinderyGroup(const char* name);

// A membership is the group's GROUP_MEMBERS holding the user and the user's GROUPS_I'M_IN and
// SECURITY_EQUALS holding the group, whole or none: a set that fails undoes the sets this call
// changed. Adding: a set that holds the member already (233) counts as done, and 233 is
// answered only when all three held it. Removing: a set without the member counts as done,
// and NW_NO_SUCH_MEMBER is answered only when none held it; leaving the dial-in group also
// deletes the user's dial-back number. 0 when done, else the first failure's code.
int AddUserToBinderyGroup(const char* user, const char* group);
int RemoveUserFromBinderyGroup(const char* user, const char* group);

// The user's dial-back number from segment 1 of property into number (kDialBackSize bytes),
// at most 127 characters; FALSE with number empty when there is none.
BOOL ReadDialBackNumber(const char* property, const char* user, char* number);
// Writes the user's dial-back number as segment 1 of property (made when missing); the empty
// number deletes the property, and none to delete counts as done. 0 when done.
int WriteDialBackNumber(const char* property, const char* user, const char* number);

// Makes the connection to server the preferred one, attaching when there is none; answers 0
// when that connection is logged in. A failed attach changes no preferred connection and sets
// attached to FALSE (when given).
int AttachToServer(const char* server, BOOL* attached = nullptr);
// TRUE when the preferred connection logs in as the user with password.
BOOL LoginToServer(const char* user, const char* password);
