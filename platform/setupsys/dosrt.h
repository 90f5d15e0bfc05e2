// The pieces of the DOS C run-time and KERNEL that the installer uses, over the drive
// mapping of platform/win/dospath.h: the module's path, full paths and their parts,
// the file search, file attributes, folders, and text files.
#pragma once
#include "platform/win/dospath.h"

#include <cstddef>
#include <memory>
#include <string>

// The program's own file as a DOS path: the program folder (ktw::ProgramFolderHost) and
// the executable's name.
int GetModuleFileName(HINSTANCE inst, LPSTR buffer, int size);

// The current folder as a DOS path.
char* _getcwd(char* buffer, int size);

// The full DOS path of a path: a drive letter, the folders from the root with "." and
// ".." resolved, backslashes; relative paths start at the current folder (an empty path
// is the current folder). NULL when the result does not fit into size characters.
char* _fullpath(char* buffer, const char* path, std::size_t size);

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
// Splits a path into drive ("c:"), folder (with its last backslash), name and extension
// (with its dot); any part may be NULL.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// Attributes: a file without its owner's write bit is read-only.
#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20
unsigned _dos_getfileattr(const char* path, unsigned* attrib); // 0 or an error number
unsigned _dos_setfileattr(const char* path, unsigned attrib);

// The file search: names matching the pattern's last part ('*' any run, '?' any one
// character, case ignored) in its folder, in name order without regard to case. Normal
// and read-only files are found; folders too when attrib has _A_SUBDIR.
struct find_t {
    char reserved[21];
    char attrib;
    unsigned short wr_time;
    unsigned short wr_date;
    long size;
    char name[256]; // host names may be longer than 8.3
    std::shared_ptr<void> search; // the rest of the search
};
unsigned _dos_findfirst(const char* pattern, unsigned attrib, find_t* found); // 0 when found
unsigned _dos_findnext(find_t* found);

int _mkdir(const char* path); // 0 or -1

namespace ktw {

// A text file as the DOS run-time's text mode has it: reading drops the CR of CR LF and
// ends at a Ctrl-Z; writing turns each LF into CR LF and goes to a temporary file in the
// same folder that Close renames over the target, so a failed write leaves the old file.
class DosTextFile {
public:
    DosTextFile() = default;
    ~DosTextFile();
    DosTextFile(const DosTextFile&) = delete;
    DosTextFile& operator=(const DosTextFile&) = delete;

    bool OpenRead(const std::string& dosPath);
    bool OpenWrite(const std::string& dosPath);
    // The next line without its line end, whatever its length; false at the end.
    bool ReadLine(std::string& line);
    bool Write(const std::string& text);
    // Writing: true when every byte reached the file and it replaced the old one.
    bool Close();

private:
    std::string data_;
    std::size_t pos_ = 0;
    bool reading_ = false;
    bool writing_ = false;
    bool failed_ = false;
    std::string target_;
};

} // namespace ktw
