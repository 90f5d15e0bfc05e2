// Files, archives and their exceptions.
#include "platform/ui/framework/file.h"

#include "platform/win/dospath.h"
#include "platform/win/system.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>

// Gives file access on a memory copy: Open reads the old contents where they are wanted, Read,
// Write and Seek work within the copy, and Close writes it back in one step, while Abort and the
// destructor drop it. Written data therefore reaches the disk only through Close. CArchive puts
// typed values and text on top of this and turns a short read of a value into an exception. The
// exceptions thrown here are heap pointers, so whoever catches one for good must call Delete.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {
// Cuts the text to size - 1 bytes and ends it with a zero byte: "Out of memory." in a buffer of 5
// becomes "Out ". FALSE means there was no room at all, and nothing is written.
BOOL CopyMessage(const std::string& text, LPSTR buffer, UINT size)
{
    if (!buffer || size == 0) {
        return FALSE;
    }
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return TRUE;
}
} // namespace

BOOL CException::GetErrorMessage(LPSTR buffer, UINT size) const { return CopyMessage("An error occurred.", buffer, size); }
BOOL CMemoryException::GetErrorMessage(LPSTR buffer, UINT size) const
{
    return CopyMessage("Out of memory.", buffer, size);
}

BOOL CFileException::GetErrorMessage(LPSTR buffer, UINT size) const
{
    static const char* const kWhat[] = { "No error occurred", "An unspecified error occurred", "was not found",
                                         "contains an incorrect path", "could not be opened: too many open files",
                                         "could not be accessed", "is not a valid file", "is the current directory",
                                         "could not be created: the directory is full", "could not be positioned",
                                         "could not be read or written", "is in use", "is locked",
                                         "could not be written: the disk is full", "ends unexpectedly" };
    // The cause is the index into kWhat, so the table must keep the order of the cause values; one
    // outside it is reported as generic.
    int c = m_cause >= 0 && m_cause <= endOfFile ? m_cause : generic;
    return CopyMessage(std::string(m_strFileName.IsEmpty() ? "The file" : (LPCSTR)m_strFileName) + " " + kWhat[c] + ".",
                       buffer, size);
}

BOOL CArchiveException::GetErrorMessage(LPSTR buffer, UINT size) const
{
    return CopyMessage(m_cause == endOfFile ? "Unexpected end of file." : "The file has an unexpected format.", buffer, size);
}

void AfxThrowFileException(int cause, LPCSTR fileName) { throw new CFileException(cause, fileName); }
void AfxThrowArchiveException(int cause) { throw new CArchiveException(cause); }
void AfxThrowMemoryException() { throw new CMemoryException; }

CFile::CFile(LPCSTR fileName, UINT flags)
{
    CFileException e;
    if (!Open(fileName, flags, &e)) {
        AfxThrowFileException(e.m_cause, fileName);
    }
}

CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCSTR fileName, UINT flags, CFileException* error)
{
    Abort();
    path_ = fileName ? fileName : "";
    std::string host = ktw::HostPath(path_.str());
    UINT access = flags & 3;
    writing_ = access != modeRead;
    data_.clear();
    pos_ = 0;
    // Old contents are dropped only when modeCreate stands without modeNoTruncate; a file opened
    // for writing that way starts empty and is not read.
    bool keep = !(flags & modeCreate) || (flags & modeNoTruncate);
    if (!writing_ || keep) {
        if (!ktw::ReadWholeFile(host, data_)) {
            if (!writing_ || !(flags & modeCreate)) {
                if (error) {
                    error->m_cause = errno == EACCES ? CFileException::accessDenied : CFileException::fileNotFound;
                    error->m_strFileName = path_;
                }
                return FALSE;
            }
            data_.clear();
        }
    }
    if (writing_) {
        // Refuse a folder that does not exist now rather than at Close.
        std::string dir = host.substr(0, host.find_last_of('/') == std::string::npos ? 0 : host.find_last_of('/'));
        struct stat st {};
        if (!dir.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            if (error) {
                error->m_cause = CFileException::badPath;
                error->m_strFileName = path_;
            }
            return FALSE;
        }
    }
    open_ = true;
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    // Seek may have put the position past the end; without this test the subtraction below would
    // wrap round.
    if (!open_ || pos_ >= data_.size()) {
        return 0;
    }
    std::size_t n = std::min<std::size_t>(count, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<UINT>(n);
}

void CFile::Write(const void* buffer, UINT count)
{
    if (!open_ || !writing_) {
        AfxThrowFileException(CFileException::accessDenied, path_);
    }
    // Writing inside the data overwrites it; writing past the end grows it, gap included: with 10
    // bytes and position 12, 3 more make 15.
    if (pos_ + count > data_.size()) {
        data_.resize(pos_ + count);
    }
    std::memcpy(data_.data() + pos_, buffer, count);
    pos_ += count;
}

LONG CFile::Seek(LONG offset, UINT from)
{
    // In a file of 10 bytes, offset -2 from the end gives 8; offset -6 from position 4 gives -2,
    // which throws and leaves pos_ unchanged.
    long long base = from == begin ? 0 : from == current ? static_cast<long long>(pos_) : static_cast<long long>(data_.size());
    long long at = base + offset;
    if (at < 0) {
        AfxThrowFileException(CFileException::badSeek, path_);
    }
    pos_ = static_cast<std::size_t>(at);
    return static_cast<LONG>(at);
}

void CFile::Close()
{
    if (!open_) {
        return;
    }
    // Cleared before the write, so a Close after a failed one returns at once and does not try
    // again.
    open_ = false;
    if (writing_ && !ktw::WriteFileAtomic(ktw::HostPath(path_.str()), data_)) {
        AfxThrowFileException(errno == ENOSPC ? CFileException::diskFull : CFileException::accessDenied, path_);
    }
}

void CFile::Abort()
{
    open_ = false;
    data_.clear();
}

// FALSE means that not one byte was left. An empty line gives TRUE with empty text, and a last
// line without a newline still counts.
BOOL CArchive::ReadString(CString& line)
{
    std::string s;
    char c;
    bool any = false;
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\n') {
            break;
        }
        s += c;
    }
    if (!s.empty() && s.back() == '\r') {
        s.pop_back();
    }
    line = CString(s);
    return any;
}

CArchive& CArchive::Put(const void* v, UINT n)
{
    if (!IsStoring()) {
        AfxThrowArchiveException(CArchiveException::readOnly);
    }
    Write(v, n);
    return *this;
}

CArchive& CArchive::Get(void* v, UINT n)
{
    if (!IsLoading()) {
        AfxThrowArchiveException(CArchiveException::writeOnly);
    }
    if (Read(v, n) != n) {
        AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    return *this;
}

// Text: a length byte; or 0xFF and a 16-bit length; or 0xFF, 0xFFFF and a 32-bit length;
// then the bytes.
CArchive& CArchive::operator<<(const CString& s)
{
    // 0xFF and 0xFFFF are marks themselves, so the comparisons are strict: length 254 takes one
    // byte, 255 takes 0xFF and a WORD, 65535 goes on to the 32-bit form.
    DWORD n = static_cast<DWORD>(s.GetLength());
    if (n < 0xFF) {
        *this << static_cast<BYTE>(n);
    } else if (n < 0xFFFF) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << n;
    }
    Write(static_cast<LPCSTR>(s), static_cast<UINT>(n));
    return *this;
}

CArchive& CArchive::operator>>(CString& s)
{
    BYTE b = 0;
    *this >> b;
    DWORD n = b;
    if (b == 0xFF) {
        WORD w = 0;
        *this >> w;
        n = w;
        if (w == 0xFFFF) {
            *this >> n;
        }
    }
    CFile* f = GetFile();
    // Checked before the allocation, or a damaged length could ask for up to 4 GB.
    if (n > f->GetLength() - f->GetPosition()) {
        AfxThrowArchiveException(CArchiveException::endOfFile); // a length the file cannot hold
    }
    std::string text(n, '\0');
    if (n && Read(text.data(), n) != n) {
        AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    // s changes only after the whole text has arrived; a throw above leaves it as it was.
    s = CString(text);
    return *this;
}
