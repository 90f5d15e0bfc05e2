// The process's own connections, logins and fault counts.
#include "platform/bindery/station.h"

#include <ctime>
#include <utility>

namespace ktw::nw {

// Keeps this process's connections in a fixed row of slots, where a connection's id is its slot
// index plus one and 0 means none. Load drops the old state and replays the stored rows through
// Attach and LogIn until no slot is free; the first preferred row wins. Fault counts calls by
// function name and answers from the first row that covers the count.
void Station::Load(const std::vector<StationRow>& rows, std::vector<FaultRow> faults)
{
    connections_ = {};
    preferred_ = 0;
    for (const StationRow& row : rows) {
        const std::uint16_t id = Attach(row.server);
        if (id == 0)
            break;
        if (row.user)
            LogIn(*Find(id), *row.user);
        if (row.preferred && preferred_ == 0)
            preferred_ = id;
    }
    faults_ = std::move(faults);
    calls_.clear();
}

std::uint16_t Station::IdOf(std::int64_t server) const
{
    for (std::size_t i = 0; i < connections_.size(); ++i)
        if (connections_[i] && connections_[i]->server.id == server)
            return static_cast<std::uint16_t>(i + 1);
    return 0;
}

std::uint16_t Station::Attach(const Server& server)
{
    // One server never takes two slots.
    if (std::uint16_t id = IdOf(server.id))
        return id;
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        if (!connections_[i]) {
            connections_[i] = Connection{server, std::nullopt, {}};
            return static_cast<std::uint16_t>(i + 1);
        }
    }
    return 0;
}

Connection* Station::Find(std::uint16_t id)
{
    if (id == 0 || id > connections_.size() || !connections_[id - 1])
        return nullptr;
    return &*connections_[id - 1];
}

// An id without a connection leaves none preferred.
void Station::SetPreferred(std::uint16_t id) { preferred_ = Find(id) ? id : 0; }

void Station::LogIn(Connection& connection, const Object& user)
{
    connection.login = user;
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0: 124 is stored as 24, and January as 1.
    connection.loginTime = {static_cast<std::uint8_t>(t.tm_year % 100), static_cast<std::uint8_t>(t.tm_mon + 1),
                            static_cast<std::uint8_t>(t.tm_mday),       static_cast<std::uint8_t>(t.tm_hour),
                            static_cast<std::uint8_t>(t.tm_min),        static_cast<std::uint8_t>(t.tm_sec),
                            static_cast<std::uint8_t>(t.tm_wday)};
}

std::optional<int> Station::Fault(const char* function)
{
    const std::int64_t call = ++calls_[function];
    // With skip 2 and count 1, calls 1 and 2 pass, call 3 fails and call 4 passes again.
    for (const FaultRow& f : faults_)
        if (f.function == function && call > f.skip && call <= f.skip + f.count)
            return f.result;
    return std::nullopt;
}

} // namespace ktw::nw
