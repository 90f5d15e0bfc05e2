// The layout check: reads the table of folder-order.txt, every #include "..." of a tree's
// product files (all but tests/ and build folders) and every library link of its CMake files,
// and names each include and link that goes against the table.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace layoutcheck {

// The rows of the table, the highest first, and the public folder of a folder that has one.
struct Table {
    std::vector<std::vector<std::string>> rows;
    std::map<std::string, std::string> publicFolders;

    // Empty rows and an error text when the file cannot be read or a line is malformed.
    static Table Read(const std::filesystem::path& file, std::string* error);
    // The listed folder that holds a path relative to the tree (the longest that matches),
    // or empty.
    std::string FolderOf(const std::string& path) const;
    // The row of a listed folder (0 the highest), or -1.
    int RowOf(const std::string& folder) const;
};

enum class Fault {
    Upward,      // a folder includes (or links) one on a higher row
    SideBySide,  // a folder includes (or links) another of its own row
    Private,     // a file outside a folder with a public folder includes the rest of it
    Unlisted,    // a file, or an included file, in no folder of the table
};

struct Finding {
    Fault fault;
    std::string text; // "<file>:<line>: ..." as the test reports it
};

struct Result {
    std::vector<Finding> findings;
    int files = 0;    // product files read
    int includes = 0; // #include "..." lines read
    int links = 0;    // links between two of the tree's own targets
};

// Checks every product file under root against the table: its includes, and in the CMake
// files the links of each target (made by ktw_library, add_library or add_executable in a
// folder) to the tree's other targets.
Result Check(const std::filesystem::path& root, const Table& table);

} // namespace layoutcheck
