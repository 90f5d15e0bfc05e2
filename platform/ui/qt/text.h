// CP1252 text of the window system to and from Qt's UTF-16, by the code page's own table
// (0x80-0x9F are not Latin-1's control characters). A character outside the code page
// becomes '?'.
#pragma once
#include <QString>
#include <string>

namespace ktw::qt {
QString FromCp1252(const std::string& text);
std::string ToCp1252(const QString& text);
// "&File" mnemonics stay as they are: Qt reads '&' the same way.
} // namespace ktw::qt
