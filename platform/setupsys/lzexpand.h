// LZEXPAND: opening, measuring and copying files that may be stored compressed in the
// SZDD format of the distribution disks (the header 53 5A 44 44 88 F0 27 33, the method
// 'A', the character that the compressed name replaced by '_', the expanded size as a
// 32-bit little-endian number, then LZSS data). A file without that header is read as it
// is.
//
// A file opened with OF_CREATE is written to a temporary file in the target folder; a
// complete LZCopy into it renames it over the target, so a failed copy leaves the old
// file as it was.
#pragma once
#include "platform/win/dospath.h"

#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

// OF_READ: a name that is not found is tried again with its last character replaced by
// '_' (the compressed file's name). OF_CREATE: the file is made (see above). Other styles
// are those of OpenFile.
HFILE LZOpenFile(LPCSTR name, OFSTRUCT* ofs, UINT style);
// Positions in the expanded data; answers the new position or LZERROR_BADVALUE.
LONG LZSeek(HFILE file, LONG offset, int origin);
// Copies the source from its start, expanded, into the destination: answers the bytes
// written (the stated size for a compressed source) or an LZERROR_ code.
LONG LZCopy(HFILE source, HFILE destination);
void LZClose(HFILE file);

namespace ktw {
// Expands SZDD data held in memory (for tests and tools): answers the bytes written to
// out or an LZERROR_ code; data without the header are returned as they are.
LONG ExpandSzdd(const std::string& in, std::string& out);
} // namespace ktw
