// The bindery's store: one SQLite database of file servers and the objects, properties, set
// members, item segments and passwords of each server's bindery, with the workstation's
// attachments at start and the fault rows. "nwnetapi.dll" and the nwbindery tool share it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ktw::nw {

constexpr int kSchemaVersion = 1;
constexpr std::size_t kMaxObjectName = 47;
constexpr std::size_t kMaxPropertyName = 15;
constexpr std::size_t kSegmentSize = 128;
constexpr int kMaxSegment = 255;
constexpr std::size_t kMaxConnections = 8;

// The security bytes and property flags the store gives what it creates.
constexpr std::uint8_t kServerSecurity = 0x40;       // anyone reads, only the bindery writes
constexpr std::uint8_t kObjectSecurity = 0x31;       // logged in reads, supervisor writes
constexpr std::uint8_t kSecurityEqualsSecurity = 0x32; // the object itself reads

// KTW_BINDERY_DB, else bindery.db in the console's configuration folder. The folder follows
// the console's rule (KTW_CONFIG_DIR, else $XDG_CONFIG_HOME/k490, else ~/.config/k490), written
// here because the library links no console code, and it is not created.
std::string StorePath();

// Names are kept in upper case (ASCII letters only), as the bindery compares them.
std::string UpperName(std::string_view name);
// A name the bindery can hold: 1 to maxLength characters, none of them a control character,
// a blank or a wildcard ('*', '?').
bool IsValidName(std::string_view name, std::size_t maxLength);

// A failure of SQLite or a store in an unexpected state; the call that meets it changes nothing.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Object {
    std::int64_t id = 0;
    std::int64_t server = 0;
    std::string name;
    std::uint16_t type = 0;
    std::uint8_t flag = 0;
    std::uint8_t security = 0;
};

struct Property {
    std::int64_t id = 0;
    std::int64_t object = 0;
    std::string name;
    std::uint8_t flags = 0;
    std::uint8_t security = 0;
    bool IsSet() const { return (flags & 0x02) != 0; }
};

using Segment = std::array<std::uint8_t, kSegmentSize>;

struct Server {
    std::int64_t id = 0;
    std::string name;
};

// A server the workstation is attached to at start, logged in as user when one is named.
struct StationRow {
    Server server;
    std::optional<Object> user;
    bool preferred = false;
};

// The named function answers result for count calls after the first skip calls.
struct FaultRow {
    std::string function;
    std::int64_t skip = 0;
    std::int64_t count = 1;
    int result = 0;
};

class Store {
public:
    enum class Opened { Store, Missing, Unusable };

    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens the store at path, never creating it. A missing file opens an empty store in
    // memory (a station attached to nothing); a file that is not a store of this schema
    // version answers Unusable with the reason in why.
    Opened Open(const std::string& path, std::string* why);
    // Creates a new store at path, owner-only, with missing parent folders; throws when the
    // file exists or cannot be made, and leaves no file behind on failure.
    void Create(const std::string& path);

    // One transaction; rolled back unless committed. A writing one takes the write lock at once.
    class Transaction {
    public:
        Transaction(Store& store, bool write);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        Store& store_;
        bool done_ = false;
    };

    // Servers: each is a file-server object (type 4) in the bindery of every server.
    std::optional<Server> FindServer(std::string_view name);
    std::vector<Server> Servers();
    std::int64_t AddServer(std::string_view name);

    // Objects of one server's bindery. The scan steps through the objects after id "after"
    // (of the type, or any type for 0xFFFF) in rising id and returns the first that accept takes.
    std::optional<Object> FindObject(std::int64_t server, std::string_view name, std::uint16_t type);
    template <typename Accept>
    std::optional<Object> NextObject(std::int64_t server, std::uint16_t type, std::int64_t after, Accept accept);
    std::int64_t CreateObject(std::int64_t server, std::string_view name, std::uint16_t type, std::uint8_t flag,
                              std::uint8_t security);

    // Properties of an object.
    std::optional<Property> FindProperty(std::int64_t object, std::string_view name);
    bool HasProperties(std::int64_t object);
    std::int64_t CreateProperty(std::int64_t object, std::string_view name, std::uint8_t flags,
                                std::uint8_t security);
    void DeleteProperty(std::int64_t property); // with its segments and members

    // Members of a set property.
    bool IsMember(std::int64_t property, std::int64_t member);
    void AddMember(std::int64_t property, std::int64_t member);
    void RemoveMember(std::int64_t property, std::int64_t member);

    // Segments of an item property, numbered from 1.
    std::optional<Segment> ReadSegment(std::int64_t property, int number);
    int LastSegment(std::int64_t property); // 0 when none
    // Writes one segment; the last one drops every segment after it.
    void WriteSegment(std::int64_t property, int number, const Segment& value, bool last);

    // Passwords: a salt and a PBKDF2-HMAC-SHA256 digest of the upper-cased password. A user
    // without a password row logs in with the empty password only; another object not at all.
    void SetPassword(std::int64_t object, std::string_view password);
    bool CheckPassword(const Object& object, std::string_view password);

    // The workstation at start and the fault rows.
    std::vector<StationRow> Station();
    void SetStation(std::int64_t server, std::optional<std::int64_t> user, bool preferred);
    std::vector<FaultRow> Faults();
    void AddFault(const FaultRow& fault);

    // Plain sorted lines of everything the store holds: objects, properties, set members,
    // dial-back numbers, passwords (that one is set, never what it is), the station and the
    // faults; with a server, only the lines of that server.
    std::vector<std::string> List(const std::optional<Server>& server);

    // A statement of this store, prepared once and reset when the query ends.
    class Query {
    public:
        Query(Store& store, const char* sql);
        ~Query();
        Query(const Query&) = delete;
        Query& operator=(const Query&) = delete;
        Query& Bind(std::int64_t value);
        Query& Bind(std::string_view text);
        Query& BindBlob(const void* data, std::size_t size);
        Query& BindNull();
        bool Next(); // true while there is a row
        void Run();  // a statement that gives no row
        bool IsNull(int column);
        std::int64_t Int(int column);
        std::string Text(int column);
        std::vector<std::uint8_t> Blob(int column);

    private:
        Store& store_;
        sqlite3_stmt* stmt_ = nullptr;
        bool owned_ = false; // not the cached statement: finalized at the end
        int next_ = 1;
    };

private:
    void OpenConnection(const std::string& path, int flags);
    void Exec(const char* sql);
    void Close();
    [[noreturn]] void Fail(const char* what);
    static Object ReadObject(Query& q, int first = 0);
    static Property ReadProperty(Query& q);

    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

template <typename Accept>
std::optional<Object> Store::NextObject(std::int64_t server, std::uint16_t type, std::int64_t after, Accept accept)
{
    // Both walk an index in id order from "after", so that each step reads only the rows it passes.
    const bool any = type == 0xFFFF;
    Query q(*this, any ? "SELECT id, server, name, type, flag, security FROM objects NOT INDEXED "
                         "WHERE server = ?1 AND id > ?2 ORDER BY id"
                       : "SELECT id, server, name, type, flag, security FROM objects "
                         "WHERE server = ?1 AND id > ?2 AND type = ?3 ORDER BY id");
    q.Bind(server).Bind(after);
    if (!any)
        q.Bind(static_cast<std::int64_t>(type));
    while (q.Next()) {
        Object o = ReadObject(q);
        if (accept(o))
            return o;
    }
    return std::nullopt;
}

} // namespace ktw::nw
