/*
 * Keeps a tree of keys as a flat list of full paths in a text file. An operation on a key turns
 * its handle and subkey into one path, loads the list and searches it from the start; a change
 * rewrites the whole file. An open handle is just a number mapped to a path, so it holds no data
 * and does not keep the key alive. g_mutex covers both the handle map and the file.
 */
#include "platform/win/regdb.h"

#include "platform/win/cp1252.h"
#include "platform/win/system.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Recursive because RegSetValue calls RegCloseKey while it holds the lock.
std::recursive_mutex g_mutex;
// Deleting a key leaves its handles here; a query through one then gives ERROR_BADKEY because the
// path is no longer found.
std::map<std::uintptr_t, std::string> g_open; // open handles -> key path ("" = root)
// Starts above the value 1 of HKEY_CLASSES_ROOT and only counts up, so the number of a closed
// handle is not handed out again.
std::uintptr_t g_nextHandle = 0x100;

struct Entry {
    std::string path; // names joined by '\', in the case they were given
    // An absent value and an empty one are stored differently, though RegQueryValue reports both
    // as "".
    std::optional<std::string> value;
};

std::string DbPath() { return ktw::ConfigDir() + "/registration.db"; }

// Control characters and '%' are written as %XX, so that a line holds one key and the
// key's '\\' separators stay as they are.
std::string Escape(const std::string& s)
{
    std::string out;
    // As signed char, CP1252 letters from 0x80 up would be negative and pass the test for control
    // characters. Tab and LF are escaped, so raw ones in the file are separators; "50%" is stored
    // as "50%25".
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '%') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string Unescape(const std::string& s, std::size_t b, std::size_t e)
{
    std::string out;
    for (std::size_t i = b; i < e; ++i) {
        if (s[i] == '%') {
            // The checks against e keep digits of the next field out. A '%' without two hex digits
            // after it stays as text, so "5%" remains "5%".
            int hi = i + 1 < e ? HexDigit(s[i + 1]) : -1;
            int lo = i + 2 < e ? HexDigit(s[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

std::vector<Entry> LoadDb()
{
    std::vector<Entry> db;
    std::string bytes;
    // A missing file counts as an empty database, not as an error.
    if (!ktw::ReadWholeFile(DbPath(), bytes)) {
        return db;
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos) {
            nl = bytes.size();
        }
        std::size_t tab = bytes.find('\t', pos);
        Entry e;
        // The search for the tab does not stop at the line's end, so a tab beyond nl belongs to a
        // later line and must not split this one.
        if (tab != std::string::npos && tab < nl && tab + 1 < nl && bytes[tab + 1] == '=') {
            e.path = Unescape(bytes, pos, tab);
            e.value = Unescape(bytes, tab + 2, nl);
        } else {
            e.path = Unescape(bytes, pos, nl);
        }
        // The root is the empty path and has no entry of its own.
        if (!e.path.empty()) {
            db.push_back(std::move(e));
        }
        pos = nl + 1;
    }
    return db;
}

// The order of the list is written unchanged; the indexes of RegEnumKey depend on it.
bool SaveDb(const std::vector<Entry>& db)
{
    std::string out;
    for (const auto& e : db) {
        out += Escape(e.path);
        if (e.value) {
            out += "\t=";
            out += Escape(*e.value);
        }
        out += "\n";
    }
    return ktw::WriteFileAtomic(DbPath(), out);
}

std::vector<std::string> Split(const std::string& p)
{
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos <= p.size()) {
        std::size_t bs = p.find('\\', pos);
        if (bs == std::string::npos) {
            bs = p.size();
        }
        // Empty names are dropped, so leading, trailing and doubled backslashes do not matter:
        // "\A\\B\" gives "A" and "B".
        if (bs > pos) {
            names.push_back(p.substr(pos, bs - pos));
        }
        pos = bs + 1;
    }
    return names;
}

bool SamePath(const std::string& a, const std::string& b) { return ktw::EqualNoCase1252(a, b); }

int Find(const std::vector<Entry>& db, const std::string& path)
{
    for (std::size_t i = 0; i < db.size(); ++i) {
        if (SamePath(db[i].path, path)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool BasePath(HKEY key, std::string& base)
{
    if (key == HKEY_CLASSES_ROOT) {
        base.clear();
        return true;
    }
    auto it = g_open.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == g_open.end()) {
        return false;
    }
    base = it->second;
    return true;
}

// A null or empty sub yields base itself, which is how a call addresses the handle's own key.
std::string Combine(const std::string& base, LPCSTR sub)
{
    std::string p = base;
    for (const auto& n : Split(sub ? sub : "")) {
        p = p.empty() ? n : p + "\\" + n;
    }
    return p;
}

// Opening a key twice gives two handles, and each needs its own RegCloseKey. The caller holds
// g_mutex.
HKEY NewHandle(const std::string& path)
{
    std::uintptr_t h = g_nextHandle++;
    g_open[h] = path;
    return reinterpret_cast<HKEY>(h);
}

} // namespace

LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result)
{
    std::lock_guard lock(g_mutex);
    std::string base;
    if (!result || !BasePath(key, base)) {
        return ERROR_BADKEY;
    }
    std::string path = Combine(base, subKey);
    // The root is not in the list, so an empty path opens without a search.
    if (!path.empty() && Find(LoadDb(), path) < 0) {
        return ERROR_BADKEY;
    }
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY* result)
{
    std::lock_guard lock(g_mutex);
    std::string base;
    if (!result || !BasePath(key, base)) {
        return ERROR_BADKEY;
    }
    auto db = LoadDb();
    std::string path = base;
    bool changed = false;
    // Each missing level gets its own entry, since RegEnumKey sees only stored paths. Creating
    // "a\B\C" when just "A" exists continues from the stored "A" and adds "A\B" and "A\B\C".
    for (const auto& n : Split(subKey ? subKey : "")) {
        path = path.empty() ? n : path + "\\" + n;
        int i = Find(db, path);
        if (i < 0) {
            db.push_back({ path, std::nullopt });
            changed = true;
        } else {
            path = db[static_cast<std::size_t>(i)].path; // keep the stored spelling
        }
    }
    // Nothing is written when all levels existed, and a failed write returns without making a
    // handle.
    if (changed && !SaveDb(db)) {
        return ERROR_CANTWRITE;
    }
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard lock(g_mutex);
    if (key == HKEY_CLASSES_ROOT) {
        return ERROR_SUCCESS;
    }
    return g_open.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_BADKEY;
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    std::lock_guard lock(g_mutex);
    std::string base;
    if (!BasePath(key, base)) {
        return ERROR_BADKEY;
    }
    std::string path = Combine(base, subKey);
    // An empty subkey deletes the handle's own key; only the root is refused.
    if (path.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    auto db = LoadDb();
    if (Find(db, path) < 0) {
        return ERROR_BADKEY;
    }
    std::vector<Entry> kept;
    for (auto& e : db) {
        // The '\' after the prefix marks a real subkey: deleting "A\B" takes "A\B\C" with it but
        // not "A\BC". The length test must come before the index.
        bool under = SamePath(e.path, path)
            || (e.path.size() > path.size() && e.path[path.size()] == '\\' && SamePath(e.path.substr(0, path.size()), path));
        if (!under) {
            kept.push_back(std::move(e));
        }
    }
    return SaveDb(kept) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR value, DWORD)
{
    // Checked before RegCreateKey, so a bad call creates no key.
    if (type != REG_SZ || !value) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY k = nullptr;
    LONG r = RegCreateKey(key, subKey, &k);
    if (r != ERROR_SUCCESS) {
        return r;
    }
    std::lock_guard lock(g_mutex);
    // The temporary handle supplies the path in its stored spelling and is closed at once.
    std::string path = g_open[reinterpret_cast<std::uintptr_t>(k)];
    RegCloseKey(k);
    // A value on the root could not be kept, because LoadDb drops lines with an empty path.
    if (path.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    auto db = LoadDb();
    int i = Find(db, path);
    // The lock is free between RegCreateKey and the lock above, so another thread may have deleted
    // the key by now.
    if (i < 0) {
        return ERROR_BADKEY;
    }
    db[static_cast<std::size_t>(i)].value = value;
    return SaveDb(db) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* cb)
{
    std::lock_guard lock(g_mutex);
    std::string base;
    if (!BasePath(key, base)) {
        return ERROR_BADKEY;
    }
    std::string path = Combine(base, subKey);
    auto db = LoadDb();
    int i = Find(db, path);
    if (i < 0) {
        return ERROR_BADKEY;
    }
    std::string v = db[static_cast<std::size_t>(i)].value.value_or("");
    if (!cb) {
        return ERROR_INVALID_PARAMETER;
    }
    // "hello" with *cb 4 gives "hel", *cb 4 and success. With a null buffer *cb becomes 6, so a
    // caller can ask for the size first.
    if (value && *cb > 0) {
        std::size_t n = std::min<std::size_t>(v.size(), static_cast<std::size_t>(*cb - 1));
        std::memcpy(value, v.data(), n);
        value[n] = '\0';
        *cb = static_cast<LONG>(n + 1);
    } else {
        *cb = static_cast<LONG>(v.size() + 1);
    }
    return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size)
{
    std::lock_guard lock(g_mutex);
    std::string base;
    if (!BasePath(key, base)) {
        return ERROR_BADKEY;
    }
    DWORD n = 0;
    // Counts direct children in file order. With "A", "A\B", "A\C\D" and "A\C" stored, key "A" has
    // B at index 0 and C at 1. Paths without a backslash have an empty parent and so belong to the
    // root. Deleting a child moves the later ones down by one index.
    for (const auto& e : LoadDb()) {
        std::string parent;
        std::string leaf = e.path;
        std::size_t bs = e.path.rfind('\\');
        if (bs != std::string::npos) {
            parent = e.path.substr(0, bs);
            leaf = e.path.substr(bs + 1);
        }
        if (!SamePath(parent, base)) {
            continue;
        }
        if (n++ == index) {
            if (!name || size == 0) {
                return ERROR_INVALID_PARAMETER;
            }
            std::size_t c = std::min<std::size_t>(leaf.size(), size - 1);
            std::memcpy(name, leaf.data(), c);
            name[c] = '\0';
            return ERROR_SUCCESS;
        }
    }
    return ERROR_BADKEY;
}
