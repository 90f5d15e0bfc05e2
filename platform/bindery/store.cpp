// The bindery's store over SQLite: schema, statements, and the password digests.
#include "platform/bindery/store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ktw::nw {

namespace {

// How long a call waits for a lock held by another connection before it fails; the library and the
// tool share the file, so short waits are normal.
constexpr int kBusyTimeoutMs = 5000;
constexpr std::size_t kSaltSize = 16;
// The length asked of PBKDF2 and also the length CheckPassword demands of a stored digest, so
// another value here would make every existing password row count as damaged.
constexpr std::size_t kDigestSize = 32;
// Used for new digests. Each row keeps its own count, so a change here leaves the older passwords
// working.
constexpr int kKdfIterations = 600000;

// Open compares nothing but the version number, so a change to these tables needs a new
// kSchemaVersion, or older files would pass as current. Types stop at 65534, which leaves 0xFFFF
// free to mean any type in NextObject. The cascades clear a property's segments and members with
// it, while the references to objects have none: an object row cannot go while a property, member,
// password or station row still names it. The index on server and type lets NextObject walk one
// type in id order.
const char* const kSchema = R"sql(
CREATE TABLE meta(version INTEGER NOT NULL);
CREATE TABLE servers(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE CHECK(length(name) BETWEEN 1 AND 47 AND name = upper(name)));
CREATE TABLE objects(
  id INTEGER PRIMARY KEY CHECK(id BETWEEN 1 AND 4294967294),
  server INTEGER NOT NULL REFERENCES servers(id),
  name TEXT NOT NULL CHECK(length(name) BETWEEN 1 AND 47 AND name = upper(name)),
  type INTEGER NOT NULL CHECK(type BETWEEN 0 AND 65534),
  flag INTEGER NOT NULL CHECK(flag BETWEEN 0 AND 255),
  security INTEGER NOT NULL CHECK(security BETWEEN 0 AND 255),
  UNIQUE(server, name, type));
CREATE INDEX objects_by_type ON objects(server, type);
CREATE TABLE properties(
  id INTEGER PRIMARY KEY,
  object INTEGER NOT NULL REFERENCES objects(id),
  name TEXT NOT NULL CHECK(length(name) BETWEEN 1 AND 15 AND name = upper(name)),
  flags INTEGER NOT NULL CHECK(flags BETWEEN 0 AND 255),
  security INTEGER NOT NULL CHECK(security BETWEEN 0 AND 255),
  UNIQUE(object, name));
CREATE TABLE segments(
  property INTEGER NOT NULL REFERENCES properties(id) ON DELETE CASCADE,
  number INTEGER NOT NULL CHECK(number BETWEEN 1 AND 255),
  data BLOB NOT NULL CHECK(length(data) = 128),
  PRIMARY KEY(property, number));
CREATE TABLE members(
  property INTEGER NOT NULL REFERENCES properties(id) ON DELETE CASCADE,
  member INTEGER NOT NULL REFERENCES objects(id),
  PRIMARY KEY(property, member));
CREATE TABLE passwords(
  object INTEGER PRIMARY KEY REFERENCES objects(id),
  salt BLOB NOT NULL,
  iterations INTEGER NOT NULL CHECK(iterations > 0),
  digest BLOB NOT NULL);
CREATE TABLE station(
  id INTEGER PRIMARY KEY,
  server INTEGER NOT NULL UNIQUE REFERENCES servers(id),
  user INTEGER REFERENCES objects(id),
  preferred INTEGER NOT NULL DEFAULT 0 CHECK(preferred IN (0, 1)));
CREATE TABLE faults(
  id INTEGER PRIMARY KEY,
  function TEXT NOT NULL,
  skip INTEGER NOT NULL CHECK(skip >= 0),
  count INTEGER NOT NULL CHECK(count >= 1),
  result INTEGER NOT NULL);
)sql";

// Folds the password with UpperName before hashing, so case does not count for ASCII letters:
// "Secret" and "SECRET" give the same digest under the same salt. The iteration count is a
// parameter because a check must repeat the count stored in the row, not the current constant.
std::vector<std::uint8_t> PasswordDigest(std::string_view password, const std::vector<std::uint8_t>& salt,
                                         int iterations)
{
    const std::string upper = UpperName(password);
    std::vector<std::uint8_t> digest(kDigestSize);
    if (PKCS5_PBKDF2_HMAC(upper.data(), static_cast<int>(upper.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(digest.size()), digest.data()) != 1)
        throw StoreError("the password digest failed");
    return digest;
}

// Text of a segment up to its terminator, with bytes that would break a line as \xNN.
std::string SegmentText(const std::vector<std::uint8_t>& data)
{
    std::string out;
    for (std::uint8_t c : data) {
        if (c == 0)
            break;
        // The backslash is escaped too, so that a literal one cannot be mistaken for the start of
        // an escape. The bytes 41 0A 5C 00 come out as A\x0A\x5C. Bytes from 0x80 up pass through
        // unchanged.
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

} // namespace

// The first variable that is set and not empty wins; an empty one counts as unset.
std::string StorePath()
{
    if (const char* v = std::getenv("KTW_BINDERY_DB"); v && *v)
        return v;
    std::string dir;
    // KTW_CONFIG_DIR is the folder itself, while the other two get a subfolder added: /srv/c gives
    // /srv/c/bindery.db from KTW_CONFIG_DIR but /srv/c/k490/bindery.db from XDG_CONFIG_HOME. The
    // last fallback depends on the working directory.
    if (const char* v = std::getenv("KTW_CONFIG_DIR"); v && *v)
        dir = v;
    else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        dir = std::string(x) + "/k490";
    else if (const char* h = std::getenv("HOME"); h && *h)
        dir = std::string(h) + "/.config/k490";
    else
        dir = "./k490-config";
    return dir + "/bindery.db";
}

// Leaves every byte outside a to z alone and ignores the locale, as SQLite's built-in upper()
// does. The two must agree, because the schema's CHECK(name = upper(name)) refuses a name that was
// folded differently.
std::string UpperName(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool IsValidName(std::string_view name, std::size_t maxLength)
{
    if (name.empty() || name.size() > maxLength)
        return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        // Where char is signed, a byte such as 0xC4 would be negative and fall under the 0x20
        // test; the cast keeps such letters valid.
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7F || c == '*' || c == '?';
    });
}

// ---- Opening and closing ----

Store::~Store() { Close(); }

// The cached statements go first, since sqlite3_close refuses to close a connection that still has
// statements. No Query may be alive here, as it would be left with a finalized statement. A second
// call finds nothing to do, so the destructor can follow an explicit Close.
void Store::Close()
{
    for (auto& [sql, stmt] : statements_)
        sqlite3_finalize(stmt);
    statements_.clear();
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

// The message is that of the connection's latest SQLite call, so this has to come right after the
// call that failed, before any other on the same connection.
void Store::Fail(const char* what)
{
    std::string msg = what;
    if (db_)
        msg += std::string(": ") + sqlite3_errmsg(db_);
    throw StoreError(msg);
}

void Store::OpenConnection(const std::string& path, int flags)
{
    Close();
    // SQLite normally hands back a handle even when the open fails. Fail reads the reason from it,
    // and it stays in db_ until the callers' error paths call Close.
    if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr) != SQLITE_OK)
        Fail("cannot open it");
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    Exec("PRAGMA foreign_keys = ON");
}

// Runs every statement in the text, which is how the whole of kSchema goes in with one call.
// Nothing is cached or bound here; statements with values go through Query.
void Store::Exec(const char* sql)
{
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("statement failed");
}

Store::Opened Store::Open(const std::string& path, std::string* why)
{
    struct stat st {};
    try {
        // Only a file that does not exist leads to the empty store in memory. Any other stat
        // failure, such as a folder without access, goes on to the real open and ends as Unusable
        // with SQLite's reason.
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
            OpenConnection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            Exec(kSchema);
            return Opened::Missing;
        }
        // Without SQLITE_OPEN_CREATE, a file that vanishes after the stat gives an error instead
        // of a new empty database.
        OpenConnection(path, SQLITE_OPEN_READWRITE);
        Transaction t(*this, false);
        Query q(*this, "SELECT version FROM meta");
        // Stays -1 when meta has no row. A file without a meta table fails earlier, when the query
        // is prepared, and reaches the same handler.
        std::int64_t version = -1;
        int rows = 0;
        while (q.Next()) {
            version = q.Int(0);
            ++rows;
        }
        if (rows != 1 || version != kSchemaVersion)
            throw StoreError("not a store of schema version " + std::to_string(kSchemaVersion));
        return Opened::Store;
    } catch (const StoreError& e) {
        if (why)
            *why = e.what();
        // By now the unwinding has ended the query and rolled back the transaction, so the
        // connection can be closed. The reason is held in the exception and does not depend on the
        // handle.
        Close();
        return Opened::Unusable;
    }
}

void Store::Create(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    // The mode is set only on a folder made here; one that exists keeps its own. With several
    // missing levels, only the innermost gets the owner-only mode.
    if (!parent.empty() && !fs::exists(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec)
            throw StoreError("cannot create " + parent.string() + ": " + ec.message());
        fs::permissions(parent, fs::perms::owner_all, ec);
    }
    // Made here, owner-only, so that SQLite (and its journal, which takes the file's mode)
    // never makes it with the default mode.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Thrown outside the try block below, so that a file which was there before is never unlinked
    // by the cleanup.
    if (fd < 0)
        throw StoreError(path + ": " + (errno == EEXIST ? "the file exists already" : std::strerror(errno)));
    ::close(fd);
    try {
        // The file just made has no bytes, which SQLite accepts as an empty database, so no create
        // flag is needed.
        OpenConnection(path, SQLITE_OPEN_READWRITE);
        Transaction t(*this, true);
        Exec(kSchema);
        // Open insists on exactly one row in meta. It is committed together with the tables, so no
        // other process can see the one without the other.
        Query(*this, "INSERT INTO meta(version) VALUES (?)").Bind(kSchemaVersion).Run();
        t.Commit();
    } catch (...) {
        Close();
        ::unlink(path.c_str());
        throw;
    }
}

// ---- Transactions and queries ----

Store::Transaction::Transaction(Store& store, bool write)
    : store_(store)
{
    // A writer takes the lock at the start, waiting up to the busy timeout, rather than failing
    // halfway when a read has to become a write. SQLite does not nest BEGIN, so a second
    // Transaction on the same store throws while one is open.
    store_.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Store::Transaction::~Transaction()
{
    // Calls SQLite directly because Exec throws, and an exception from a destructor during
    // unwinding would end the process. The result is ignored for the same reason.
    if (!done_)
        sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Store::Transaction::Commit()
{
    store_.Exec("COMMIT");
    // Set after the COMMIT has succeeded; when it throws, the destructor still rolls back.
    done_ = true;
}

// Takes the cached statement for this text, or prepares one. The cache is keyed by the address of
// sql, not by its characters, so sql must be a string literal or other text that stays in place
// unchanged for the life of the store; a temporary buffer could bring back the statement of an
// earlier text.
Store::Query::Query(Store& store, const char* sql)
    : store_(store)
{
    auto it = store.statements_.find(sql);
    // Busy means stepped but not yet finished or reset, as when code inside a loop over a query's
    // rows issues the same query again. Sharing the statement then would reset the outer loop.
    if (it != store.statements_.end() && !sqlite3_stmt_busy(it->second)) {
        stmt_ = it->second;
        return;
    }
    if (sqlite3_prepare_v3(store.db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
        store.Fail("cannot prepare");
    if (it == store.statements_.end())
        store.statements_.emplace(sql, stmt_);
    else
        owned_ = true; // the cached one is in use by an outer query
}

Store::Query::~Query()
{
    if (owned_) {
        sqlite3_finalize(stmt_);
    } else {
        // The reset also ends the read of a query left before its last row, as the single-row
        // lookups are; otherwise it could hold its lock on. The bindings are cleared so that no
        // value carries over to the next user of the statement.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

// Each bind fills the next parameter, counting from 1, so calls must follow the order of the
// placeholders. With ?1 to ?3 a value is bound once even when the text uses it twice.
Store::Query& Store::Query::Bind(std::int64_t value)
{
    if (sqlite3_bind_int64(stmt_, next_++, value) != SQLITE_OK)
        store_.Fail("cannot bind");
    return *this;
}

Store::Query& Store::Query::Bind(std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass temporaries such as the
    // result of UpperName, which are gone before the statement is stepped.
    if (sqlite3_bind_text(stmt_, next_++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        store_.Fail("cannot bind");
    return *this;
}

Store::Query& Store::Query::BindBlob(const void* data, std::size_t size)
{
    if (sqlite3_bind_blob(stmt_, next_++, data, static_cast<int>(size), SQLITE_TRANSIENT) != SQLITE_OK)
        store_.Fail("cannot bind");
    return *this;
}

// Uses up a parameter position like the others, so the binds after it still line up.
Store::Query& Store::Query::BindNull()
{
    if (sqlite3_bind_null(stmt_, next_++) != SQLITE_OK)
        store_.Fail("cannot bind");
    return *this;
}

// Stop at the first false: another step would start the statement over.
bool Store::Query::Next()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        store_.Fail("query failed");
    return false;
}

void Store::Query::Run()
{
    if (Next())
        throw StoreError("a statement gave a row");
}

bool Store::Query::IsNull(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Store::Query::Int(int column) { return sqlite3_column_int64(stmt_, column); }

// A NULL comes back as an empty string, and likewise as 0 from Int; use IsNull where the
// difference matters. The text is fetched before its length, because the fetch may convert the
// value and the length must be that of the converted text.
std::string Store::Query::Text(int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::vector<std::uint8_t> Store::Query::Blob(int column)
{
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    // SQLite returns a null pointer for a blob of no bytes as well as for NULL; both become an
    // empty vector.
    return p ? std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(stmt_, column)) : std::vector<std::uint8_t>();
}

// ---- Servers and objects ----

std::optional<Server> Store::FindServer(std::string_view name)
{
    Query q(*this, "SELECT id, name FROM servers WHERE name = ?");
    q.Bind(UpperName(name));
    if (!q.Next())
        return std::nullopt;
    return Server{q.Int(0), q.Text(1)};
}

std::vector<Server> Store::Servers()
{
    std::vector<Server> out;
    Query q(*this, "SELECT id, name FROM servers ORDER BY id");
    while (q.Next())
        out.push_back({q.Int(0), q.Text(1)});
    return out;
}

// Keeps the rule that every server is an object in every bindery. With A present, adding B creates
// B in A's bindery, A in B's, and B in its own. This takes several inserts and no transaction of
// its own, so the caller must hold a writing one or a failure can leave part of them. A name
// already present throws at the first insert.
std::int64_t Store::AddServer(std::string_view name)
{
    const std::string upper = UpperName(name);
    Query(*this, "INSERT INTO servers(name) VALUES (?)").Bind(upper).Run();
    // Read before the loop, as each CreateObject moves the connection's last row id.
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    // Servers() has read all its rows into a vector, the new server included, before the first
    // object is inserted.
    for (const Server& s : Servers()) {
        CreateObject(s.id, upper, 4, 0, kServerSecurity);
        if (s.id != id)
            CreateObject(id, s.name, 4, 0, kServerSecurity);
    }
    return id;
}

// Expects six columns in a row from first: id, server, name, type, flag, security. Every SELECT
// that feeds it must keep that order. The narrowing casts lose nothing, since the schema's CHECKs
// hold the values within the field sizes.
Object Store::ReadObject(Query& q, int first)
{
    return Object{q.Int(first),
                  q.Int(first + 1),
                  q.Text(first + 2),
                  static_cast<std::uint16_t>(q.Int(first + 3)),
                  static_cast<std::uint8_t>(q.Int(first + 4)),
                  static_cast<std::uint8_t>(q.Int(first + 5))};
}

std::optional<Object> Store::FindObject(std::int64_t server, std::string_view name, std::uint16_t type)
{
    Query q(*this, "SELECT id, server, name, type, flag, security FROM objects "
                   "WHERE server = ? AND name = ? AND type = ?");
    q.Bind(server).Bind(UpperName(name)).Bind(static_cast<std::int64_t>(type));
    if (!q.Next())
        return std::nullopt;
    return ReadObject(q);
}

// The UNIQUE constraint refuses a second object of the same name and type on one server, which
// arrives as a StoreError. The same name under another type is a separate object.
std::int64_t Store::CreateObject(std::int64_t server, std::string_view name, std::uint16_t type, std::uint8_t flag,
                                 std::uint8_t security)
{
    Query(*this, "INSERT INTO objects(server, name, type, flag, security) VALUES (?, ?, ?, ?, ?)")
        .Bind(server)
        .Bind(UpperName(name))
        .Bind(static_cast<std::int64_t>(type))
        .Bind(static_cast<std::int64_t>(flag))
        .Bind(static_cast<std::int64_t>(security))
        .Run();
    return sqlite3_last_insert_rowid(db_);
}

// ---- Properties, members and segments ----

Property Store::ReadProperty(Query& q)
{
    return Property{q.Int(0), q.Int(1), q.Text(2), static_cast<std::uint8_t>(q.Int(3)),
                    static_cast<std::uint8_t>(q.Int(4))};
}

// No server is needed, because object ids are unique across all servers.
std::optional<Property> Store::FindProperty(std::int64_t object, std::string_view name)
{
    Query q(*this, "SELECT id, object, name, flags, security FROM properties WHERE object = ? AND name = ?");
    q.Bind(object).Bind(UpperName(name));
    if (!q.Next())
        return std::nullopt;
    return ReadProperty(q);
}

bool Store::HasProperties(std::int64_t object)
{
    Query q(*this, "SELECT 1 FROM properties WHERE object = ? LIMIT 1");
    q.Bind(object);
    return q.Next();
}

std::int64_t Store::CreateProperty(std::int64_t object, std::string_view name, std::uint8_t flags,
                                   std::uint8_t security)
{
    Query(*this, "INSERT INTO properties(object, name, flags, security) VALUES (?, ?, ?, ?)")
        .Bind(object)
        .Bind(UpperName(name))
        .Bind(static_cast<std::int64_t>(flags))
        .Bind(static_cast<std::int64_t>(security))
        .Run();
    return sqlite3_last_insert_rowid(db_);
}

// One statement is enough, because the cascades remove the rest, which needs the foreign_keys
// setting made in OpenConnection. An id that does not exist deletes nothing and raises no error.
void Store::DeleteProperty(std::int64_t property)
{
    Query(*this, "DELETE FROM properties WHERE id = ?").Bind(property).Run();
}

bool Store::IsMember(std::int64_t property, std::int64_t member)
{
    Query q(*this, "SELECT 1 FROM members WHERE property = ? AND member = ?");
    q.Bind(property).Bind(member);
    return q.Next();
}

// A pair already present breaks the primary key and throws, so use IsMember first where a
// duplicate is possible. RemoveMember of an absent pair does nothing.
void Store::AddMember(std::int64_t property, std::int64_t member)
{
    Query(*this, "INSERT INTO members(property, member) VALUES (?, ?)").Bind(property).Bind(member).Run();
}

void Store::RemoveMember(std::int64_t property, std::int64_t member)
{
    Query(*this, "DELETE FROM members WHERE property = ? AND member = ?").Bind(property).Bind(member).Run();
}

std::optional<Segment> Store::ReadSegment(std::int64_t property, int number)
{
    Query q(*this, "SELECT data FROM segments WHERE property = ? AND number = ?");
    q.Bind(property).Bind(number);
    if (!q.Next())
        return std::nullopt;
    const std::vector<std::uint8_t> data = q.Blob(0);
    // Checked before the copy, which would otherwise overrun the array or leave part of it unset.
    if (data.size() != kSegmentSize)
        throw StoreError("a segment is not 128 bytes");
    Segment s;
    std::copy(data.begin(), data.end(), s.begin());
    return s;
}

// Gives the highest number, not a count: segments 1 and 3 give 3.
int Store::LastSegment(std::int64_t property)
{
    Query q(*this, "SELECT coalesce(max(number), 0) FROM segments WHERE property = ?");
    q.Bind(property);
    return q.Next() ? static_cast<int>(q.Int(0)) : 0;
}

// Replaces a segment of the same number. With segments 1 to 5 stored, writing number 2 as the last
// leaves 1 and 2. The write and the delete are two statements, so a transaction of the caller has
// to join them. A number outside 1 to 255 throws from the schema's CHECK.
void Store::WriteSegment(std::int64_t property, int number, const Segment& value, bool last)
{
    Query(*this, "INSERT OR REPLACE INTO segments(property, number, data) VALUES (?, ?, ?)")
        .Bind(property)
        .Bind(number)
        .BindBlob(value.data(), value.size())
        .Run();
    if (last)
        Query(*this, "DELETE FROM segments WHERE property = ? AND number > ?").Bind(property).Bind(number).Run();
}

// ---- Passwords ----

void Store::SetPassword(std::int64_t object, std::string_view password)
{
    // A new salt for each call, so equal passwords on two objects, or the same one set again, give
    // different digests.
    std::vector<std::uint8_t> salt(kSaltSize);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw StoreError("no random salt");
    const std::vector<std::uint8_t> digest = PasswordDigest(password, salt, kKdfIterations);
    Query(*this, "INSERT OR REPLACE INTO passwords(object, salt, iterations, digest) VALUES (?, ?, ?, ?)")
        .Bind(object)
        .BindBlob(salt.data(), salt.size())
        .Bind(kKdfIterations)
        .BindBlob(digest.data(), digest.size())
        .Run();
}

// Repeats the digest with the row's own salt and count and compares the results; a wrong password
// gives false, a malformed row throws.
bool Store::CheckPassword(const Object& object, std::string_view password)
{
    Query q(*this, "SELECT salt, iterations, digest FROM passwords WHERE object = ?");
    q.Bind(object.id);
    if (!q.Next())
        return object.type == 1 && password.empty();
    const std::vector<std::uint8_t> salt = q.Blob(0);
    const std::int64_t iterations = q.Int(1);
    const std::vector<std::uint8_t> stored = q.Blob(2);
    // Tested before the count is narrowed to int. The upper limit also keeps a damaged count from
    // tying up the process in hashing, and the length test covers the fixed-size comparison below.
    if (iterations < 1 || iterations > 100000000 || stored.size() != kDigestSize)
        throw StoreError("a password row is damaged");
    const std::vector<std::uint8_t> digest = PasswordDigest(password, salt, static_cast<int>(iterations));
    // This comparison takes the same time wherever the first difference lies, unlike memcmp.
    return CRYPTO_memcmp(digest.data(), stored.data(), kDigestSize) == 0;
}

// ---- Station and faults ----

std::vector<StationRow> Store::Station()
{
    // The LEFT JOIN keeps attachments without a user; for those the object's columns from 3 on are
    // NULL, which the test on column 3 detects. Rows come in the order of their station ids.
    std::vector<StationRow> rows;
    Query q(*this, "SELECT s.id, s.name, st.preferred, o.id, o.server, o.name, o.type, o.flag, o.security "
                   "FROM station st JOIN servers s ON s.id = st.server "
                   "LEFT JOIN objects o ON o.id = st.user ORDER BY st.id");
    while (q.Next()) {
        StationRow row;
        row.server = {q.Int(0), q.Text(1)};
        row.preferred = q.Int(2) != 0;
        if (!q.IsNull(3))
            row.user = ReadObject(q, 3);
        rows.push_back(std::move(row));
    }
    return rows;
}

// At most one row stays preferred, because the mark is taken from all rows before it is given to
// this one. Both statements belong in one transaction of the caller, or a failure of the second
// would leave no preferred server. For a server that already has a row, the update keeps its id
// and so its place in Station(), and an absent user clears the stored login.
void Store::SetStation(std::int64_t server, std::optional<std::int64_t> user, bool preferred)
{
    if (preferred)
        Query(*this, "UPDATE station SET preferred = 0").Run();
    Query q(*this, "INSERT INTO station(server, user, preferred) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT(server) DO UPDATE SET user = ?2, preferred = ?3");
    q.Bind(server);
    if (user)
        q.Bind(*user);
    else
        q.BindNull();
    q.Bind(preferred ? 1 : 0);
    q.Run();
}

std::vector<FaultRow> Store::Faults()
{
    std::vector<FaultRow> rows;
    Query q(*this, "SELECT function, skip, count, result FROM faults ORDER BY id");
    while (q.Next())
        rows.push_back({q.Text(0), q.Int(1), q.Int(2), static_cast<int>(q.Int(3))});
    return rows;
}

// The schema refuses a negative skip or a count below 1, and the call then throws.
void Store::AddFault(const FaultRow& fault)
{
    Query(*this, "INSERT INTO faults(function, skip, count, result) VALUES (?, ?, ?, ?)")
        .Bind(fault.function)
        .Bind(fault.skip)
        .Bind(fault.count)
        .Bind(fault.result)
        .Run();
}

// ---- Listing ----

std::vector<std::string> Store::List(const std::optional<Server>& server)
{
    // Each query gives the line's server (NULL for the faults) and its text after the name.
    static const char* const kLines[] = {
        "SELECT s.id, s.name || ' object ' || o.type || ' ' || o.name || ' flag ' || printf('0x%02X', o.flag) || "
        "' security ' || printf('0x%02X', o.security) "
        "FROM objects o JOIN servers s ON s.id = o.server",
        "SELECT s.id, s.name || ' property ' || o.type || ' ' || o.name || ' ' || p.name || "
        "CASE WHEN p.flags & 2 THEN ' set' ELSE ' item' END || ' flags ' || printf('0x%02X', p.flags) || "
        "' security ' || printf('0x%02X', p.security) "
        "FROM properties p JOIN objects o ON o.id = p.object JOIN servers s ON s.id = o.server",
        "SELECT s.id, s.name || ' member ' || o.type || ' ' || o.name || ' ' || p.name || ' ' || m.type || ' ' || "
        "m.name FROM members x JOIN properties p ON p.id = x.property JOIN objects o ON o.id = p.object "
        "JOIN objects m ON m.id = x.member JOIN servers s ON s.id = o.server",
        "SELECT s.id, s.name || ' password ' || o.type || ' ' || o.name "
        "FROM passwords w JOIN objects o ON o.id = w.object JOIN servers s ON s.id = o.server",
        "SELECT s.id, s.name || ' station' || coalesce(' ' || o.name, '') || "
        "CASE WHEN st.preferred THEN ' preferred' ELSE '' END "
        "FROM station st JOIN servers s ON s.id = st.server LEFT JOIN objects o ON o.id = st.user",
        "SELECT NULL, 'fault ' || function || ' ' || result || ' skip ' || skip || ' count ' || count FROM faults",
    };
    std::vector<std::string> lines;
    // Without a server every line passes. With one, the fault lines drop out, as they belong to no
    // server and their id is NULL.
    auto keep = [&](bool isNull, std::int64_t id) { return !server || (!isNull && id == server->id); };
    for (const char* sql : kLines) {
        Query q(*this, sql);
        while (q.Next())
            if (keep(q.IsNull(0), q.Int(0)))
                lines.push_back(q.Text(1));
    }
    // Dial-back numbers: segment 1 of a user's KORVA_DIALBACK, as text.
    Query q(*this, "SELECT s.id, s.name, o.name, g.data FROM segments g JOIN properties p ON p.id = g.property "
                   "JOIN objects o ON o.id = p.object JOIN servers s ON s.id = o.server "
                   "WHERE p.name = 'KORVA_DIALBACK' AND o.type = 1 AND g.number = 1");
    // Built here rather than in SQL because the bytes have to go through SegmentText to stay on
    // one line.
    while (q.Next())
        if (keep(false, q.Int(0)))
            lines.push_back(q.Text(1) + " dialback " + q.Text(2) + " " + SegmentText(q.Blob(3)));
    // The queries have no ORDER BY, so this sort is what fixes the order. It compares whole lines
    // and so mixes the kinds: a server's "dialback" lines come before its "member" lines.
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace ktw::nw
