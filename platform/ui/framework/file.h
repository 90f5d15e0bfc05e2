// CFile over DOS paths (platform/win/dospath.h), CArchive over a CFile, and the exceptions
// they throw. A file opened for writing is written whole, atomically, when it is closed
// (ktw::WriteFileAtomic): a failed save leaves the old file as it was.
#pragma once
#include "platform/ui/framework/text.h"

#include <cstring>
#include <string>

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    void Delete() { delete this; }
    virtual BOOL GetErrorMessage(LPSTR buffer, UINT size) const;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    BOOL GetErrorMessage(LPSTR buffer, UINT size) const override;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum { none, generic, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile, removeCurrentDir,
           directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull, endOfFile };
    explicit CFileException(int cause = none, LPCSTR fileName = nullptr) : m_cause(cause), m_strFileName(fileName) {}
    BOOL GetErrorMessage(LPSTR buffer, UINT size) const override;
    int m_cause;
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(int cause = none) : m_cause(cause) {}
    BOOL GetErrorMessage(LPSTR buffer, UINT size) const override;
    int m_cause;
};

void AfxThrowFileException(int cause, LPCSTR fileName = nullptr);
void AfxThrowArchiveException(int cause);
void AfxThrowMemoryException();

class CFile : public CObject {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
        shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020, shareDenyRead = 0x0030,
        shareDenyNone = 0x0040, modeNoInherit = 0x0080, modeCreate = 0x1000, modeNoTruncate = 0x2000,
        typeText = 0x4000, typeBinary = 0x8000,
    };
    enum SeekPosition { begin, current, end };

    CFile() = default;
    CFile(LPCSTR fileName, UINT flags); // throws CFileException*
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    BOOL Open(LPCSTR fileName, UINT flags, CFileException* error = nullptr);
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    LONG Seek(LONG offset, UINT from);
    DWORD GetLength() const { return static_cast<DWORD>(data_.size()); }
    DWORD GetPosition() const { return static_cast<DWORD>(pos_); }
    CString GetFilePath() const { return path_; }
    BOOL IsOpen() const { return open_; }
    // Writes a file opened for writing (atomically); throws CFileException* when that fails.
    void Close();
    void Abort(); // closes without writing and without exceptions

private:
    CString path_;
    std::string data_;
    std::size_t pos_ = 0;
    bool open_ = false;
    bool writing_ = false;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    CArchive(CFile* file, UINT mode) : m_pFile(file), mode_(mode) {}
    BOOL IsStoring() const { return mode_ == store; }
    BOOL IsLoading() const { return mode_ == load; }
    CFile* GetFile() const { return m_pFile; }
    void Close() {}
    UINT Read(void* buffer, UINT count) { return m_pFile->Read(buffer, count); }
    void Write(const void* buffer, UINT count) { m_pFile->Write(buffer, count); }
    // A line without its CR LF; FALSE at the end of the file.
    BOOL ReadString(CString& line);
    void WriteString(LPCSTR text) { Write(text, static_cast<UINT>(std::strlen(text))); }

    CArchive& operator<<(BYTE v) { return Put(&v, 1); }
    CArchive& operator<<(WORD v) { return Put(&v, 2); }
    CArchive& operator<<(LONG v) { return Put(&v, 4); }
    CArchive& operator<<(DWORD v) { return Put(&v, 4); }
    CArchive& operator<<(const CString& s);
    CArchive& operator>>(BYTE& v) { return Get(&v, 1); }
    CArchive& operator>>(WORD& v) { return Get(&v, 2); }
    CArchive& operator>>(LONG& v) { return Get(&v, 4); }
    CArchive& operator>>(DWORD& v) { return Get(&v, 4); }
    CArchive& operator>>(CString& s);

    CFile* m_pFile;

private:
    // Values travel little-endian, as the 16-bit program wrote them.
    CArchive& Put(const void* v, UINT n);
    CArchive& Get(void* v, UINT n);
    UINT mode_;
};
