// LZEXPAND over SZDD files, and the temporary-file-then-rename writing of copies.
#include "platform/setupsys/lzexpand.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Opens, seeks, copies and closes files by descriptor, expanding SZDD data on the way. LZOpenFile
// records files it reads or creates in g_files; LZSeek and LZCopy look the entry up, and LZClose
// erases it. LZCopy holds the whole source in memory, runs it through ExpandSzdd and writes the
// result at the destination's current position. A created file gets its real name only at the end
// of a successful LZCopy, so closing it earlier discards it.
const unsigned char kMagic[8] = { 0x53, 0x5A, 0x44, 0x44, 0x88, 0xF0, 0x27, 0x33 };
const std::size_t kHeaderSize = 14;
const unsigned kWindowSize = 4096;
// Output begins at window position 4080. Matches name absolute window positions, so any other
// start would make them fetch the wrong bytes.
const unsigned kWindowStart = 4096 - 16;

// A non-empty temp means a created file whose rename is still pending. Plain files opened for
// reading keep every default.
struct LzFile {
    bool compressed = false;
    DWORD size = 0;  // expanded size of a compressed file
    LONG pos = 0;    // position in the expanded data
    std::string target; // a created file: its host path, and the temporary file written first
    std::string temp;
};

// Keyed by descriptor. The system reuses descriptor numbers, so an entry must go when its file is
// closed.
std::map<HFILE, LzFile> g_files;

bool ReadAll(int fd, std::string& out)
{
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return true;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// A write may take only part of the bytes, so the loop goes on from done. A result of 0 counts as
// failure, which keeps it from spinning.
bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Asking for all 14 header bytes lets callers index the method and size fields without a further
// check.
bool HasMagic(const std::string& head) { return head.size() >= kHeaderSize && std::memcmp(head.data(), kMagic, 8) == 0; }

// Bytes 10 27 00 00 (hex) give 0x2710, or 10000. The cast through unsigned char stops bytes from
// 0x80 up being sign-extended.
DWORD StatedSize(const std::string& head)
{
    auto b = [&](int i) { return static_cast<DWORD>(static_cast<unsigned char>(head[static_cast<std::size_t>(i)])); };
    return b(10) | (b(11) << 8) | (b(12) << 16) | (b(13) << 24);
}

void FillOfs(OFSTRUCT* ofs, const std::string& host, UINT err)
{
    if (!ofs) {
        return;
    }
    ofs->cBytes = sizeof(OFSTRUCT);
    ofs->fFixedDisk = 1;
    ofs->nErrCode = err;
    std::string dos = ktw::DosPathFromHost(host);
    std::strncpy(ofs->szPathName, dos.c_str(), OFS_MAXPATHNAME - 1);
    ofs->szPathName[OFS_MAXPATHNAME - 1] = '\0';
}

HFILE OpenForReading(LPCSTR name, OFSTRUCT* ofs, UINT style)
{
    HFILE fd = OpenFile(name, ofs, style);
    // SETUP.EXE is tried again as SETUP.EX_. The exist, parse and delete styles get no second try,
    // no header probe and no entry.
    if (fd == HFILE_ERROR && name && *name && !(style & (OF_EXIST | OF_PARSE | OF_DELETE))) {
        std::string compressed = name;
        compressed.back() = '_';
        fd = OpenFile(compressed.c_str(), ofs, style);
    }
    if (fd == HFILE_ERROR || (style & (OF_EXIST | OF_PARSE | OF_DELETE))) {
        return fd;
    }
    LzFile f;
    char head[kHeaderSize];
    ssize_t n = ::read(fd, head, sizeof head);
    std::string h(head, n > 0 ? static_cast<std::size_t>(n) : 0);
    // A plain file is rewound for direct reading. A compressed one stays past its header, as
    // LZCopy seeks to 0 itself.
    if (HasMagic(h)) {
        f.compressed = true;
        f.size = StatedSize(h);
    } else {
        ::lseek(fd, 0, SEEK_SET);
    }
    g_files[fd] = f;
    return fd;
}

HFILE OpenForCreating(LPCSTR name, OFSTRUCT* ofs)
{
    std::string host = ktw::HostPath(name);
    std::error_code ec;
    fs::path target(host);
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (fs::is_directory(target, ec) || !fs::is_directory(folder, ec)) {
        FillOfs(ofs, host, 5);
        return HFILE_ERROR;
    }
    // The temporary file shares the target's folder because rename cannot cross file systems.
    // mkstemp fills in the X characters in place, so tmpl then holds the real name.
    std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        FillOfs(ofs, host, 5);
        return HFILE_ERROR;
    }
    // The mask can only be read by setting it, hence the second call. mkstemp creates files as
    // 0600; with mask 022 this one becomes 0644, like an ordinary new file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    LzFile f;
    f.target = host;
    f.temp = tmpl;
    g_files[fd] = f;
    FillOfs(ofs, host, 0);
    return fd;
}

} // namespace

HFILE LZOpenFile(LPCSTR name, OFSTRUCT* ofs, UINT style)
{
    if (!name || !*name) {
        if (ofs) {
            ofs->nErrCode = 2;
        }
        return HFILE_ERROR;
    }
    // Tested before the access mode, because OF_CREATE alone has the same low two bits as OF_READ.
    if (style & OF_CREATE) {
        return OpenForCreating(name, ofs);
    }
    if ((style & 3) == OF_READ) {
        return OpenForReading(name, ofs, style);
    }
    return OpenFile(name, ofs, style);
}

LONG LZSeek(HFILE file, LONG offset, int origin)
{
    auto it = g_files.find(file);
    if (it == g_files.end() || !it->second.compressed) {
        LONG r = _llseek(file, offset, origin);
        return r < 0 ? LZERROR_BADVALUE : r;
    }
    // For compressed files only the recorded position moves, not the descriptor. With size 1000,
    // offset -100 from origin 2 gives 900, and offset 0 gives the expanded size without expanding
    // anything.
    LzFile& f = it->second;
    long long base = origin == 1 ? f.pos : origin == 2 ? static_cast<long long>(f.size) : 0;
    long long pos = base + offset;
    if (origin < 0 || origin > 2 || pos < 0 || pos > 0x7FFFFFFF) {
        return LZERROR_BADVALUE;
    }
    f.pos = static_cast<LONG>(pos);
    return f.pos;
}

LONG LZCopy(HFILE source, HFILE destination)
{
    if (source < 0 || ::fcntl(source, F_GETFD) < 0) {
        return LZERROR_BADINHANDLE;
    }
    if (destination < 0 || ::fcntl(destination, F_GETFD) < 0) {
        return LZERROR_BADOUTHANDLE;
    }
    std::string in, out;
    if (::lseek(source, 0, SEEK_SET) < 0 || !ReadAll(source, in)) {
        return LZERROR_READ;
    }
    LONG n = ktw::ExpandSzdd(in, out);
    if (n < 0) {
        return n;
    }
    if (!WriteAll(destination, out)) {
        return LZERROR_WRITE;
    }
    // Data are synced before the rename so that the target name does not come to stand for
    // unwritten bytes. On failure temp stays set and LZClose removes the file; clearing it after
    // success protects the finished copy.
    auto it = g_files.find(destination);
    if (it != g_files.end() && !it->second.temp.empty()) {
        LzFile& f = it->second;
        if (::fsync(destination) != 0 || ::rename(f.temp.c_str(), f.target.c_str()) != 0) {
            return LZERROR_WRITE;
        }
        f.temp.clear();
    }
    return n;
}

void LZClose(HFILE file)
{
    auto it = g_files.find(file);
    if (it != g_files.end()) {
        if (!it->second.temp.empty()) {
            ::unlink(it->second.temp.c_str()); // an incomplete copy leaves the old file
        }
        g_files.erase(it);
    }
    if (file >= 0) {
        ::close(file);
    }
}

namespace ktw {

LONG ExpandSzdd(const std::string& in, std::string& out)
{
    out.clear();
    if (!HasMagic(in)) {
        out = in;
        return static_cast<LONG>(out.size());
    }
    if (in[8] != 'A') {
        return LZERROR_UNKNOWNALG;
    }
    DWORD size = StatedSize(in);
    if (size > 0x7FFFFFFF) {
        return LZERROR_BADVALUE;
    }
    unsigned char window[kWindowSize];
    // Matches may refer to positions not yet written, which must read as blanks.
    std::memset(window, ' ', sizeof window);
    unsigned pos = kWindowStart;
    std::size_t i = kHeaderSize;
    const std::size_t n = in.size();
    out.reserve(size);
    auto put = [&](unsigned char c) {
        out.push_back(static_cast<char>(c));
        window[pos] = c;
        pos = (pos + 1) & (kWindowSize - 1);
    };
    while (out.size() < size && i < n) {
        unsigned flags = static_cast<unsigned char>(in[i++]);
        for (int bit = 0; bit < 8 && out.size() < size; ++bit) {
            // Flags are used from the lowest bit up: 1 is a literal byte, 0 a two-byte match.
            if (flags & (1u << bit)) {
                if (i >= n) {
                    break;
                }
                put(static_cast<unsigned char>(in[i++]));
                continue;
            }
            if (i + 1 >= n) {
                i = n;
                break;
            }
            unsigned b1 = static_cast<unsigned char>(in[i++]);
            unsigned b2 = static_cast<unsigned char>(in[i++]);
            // Bytes F0 F2 give from 0xFF0 (4080) and length 5: the first five bytes of output,
            // while the window still holds them.
            unsigned from = b1 | ((b2 & 0xF0) << 4);
            unsigned length = (b2 & 0x0F) + 3;
            // Copied byte by byte because a match may overlap its own output: starting one byte
            // back with length 5 repeats the last byte five times.
            for (unsigned k = 0; k < length && out.size() < size; ++k) {
                put(window[(from + k) & (kWindowSize - 1)]);
            }
        }
    }
    if (out.size() < size) {
        return LZERROR_READ; // the data end before the stated size
    }
    return static_cast<LONG>(out.size());
}

} // namespace ktw
