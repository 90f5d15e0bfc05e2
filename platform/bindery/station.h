// The workstation as this process sees it: its connections to file servers (at most 8,
// numbered from 1, the store's station rows at start), the preferred one, who is logged in on
// each, and the calls counted against the fault rows. None of it is written back to the store.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/bindery/store.h"

namespace ktw::nw {

struct Connection {
    Server server;
    std::optional<Object> login;             // none: attached only
    std::array<std::uint8_t, 7> loginTime{}; // year % 100, month, day, hour, minute, second, weekday
};

class Station {
public:
    // The attachments and logins of the store's station rows, and its fault rows.
    void Load(const std::vector<StationRow>& rows, std::vector<FaultRow> faults);

    // The connection id of an attachment to server; 0 when not attached.
    std::uint16_t IdOf(std::int64_t server) const;
    // Attaches to server, not logged in; 0 when all 8 connections are taken.
    std::uint16_t Attach(const Server& server);
    Connection* Find(std::uint16_t id);

    // The connection the bindery calls go to; none when the id is not an attachment.
    void SetPreferred(std::uint16_t id);
    std::uint16_t PreferredId() const { return preferred_; }
    Connection* Preferred() { return Find(preferred_); }

    static void LogIn(Connection& connection, const Object& user);

    // Counts a call of function; the result of the fault row that covers this call, if any.
    std::optional<int> Fault(const char* function);

private:
    std::array<std::optional<Connection>, kMaxConnections> connections_;
    std::uint16_t preferred_ = 0;
    std::vector<FaultRow> faults_;
    std::map<std::string, std::int64_t> calls_;
};

} // namespace ktw::nw
