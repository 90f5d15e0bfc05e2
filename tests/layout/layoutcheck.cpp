// The layout check: the table of folder-order.txt, and every #include "..." and library link
// of a tree's product files held against it.
#include "layoutcheck.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layoutcheck {

namespace {

const std::set<std::string> kSourceEndings = {".h", ".hpp", ".c", ".cc", ".cpp", ".cxx"};

bool Inside(const std::string& path, const std::string& folder)
{
    // The length test runs first so that path[folder.size()] exists. The slash test keeps a folder
    // from claiming a neighbour whose name starts alike: "library/x.h" is not inside "lib", and
    // "lib" is not inside itself.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// A folder name as the table writes it: relative, with no trailing slash and no dot steps.
bool IsFolderName(const std::string& name)
{
    // The empty name goes first because front() and back() need a character. A trailing slash
    // needs its own test: getline gives no empty part after a final '/', so "app/" would pass the
    // loop below.
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    std::stringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

// Build folders (CMake's) and hidden folders hold no product files; neither does tests/.
bool Skipped(const fs::path& dir, bool top)
{
    std::string name = dir.filename().string();
    // A build folder is known by the cache file in it, so its name does not matter. "tests" is
    // left out only directly under the root; a folder of that name further down is read.
    return (!name.empty() && name.front() == '.') || (top && name == "tests") || fs::exists(dir / "CMakeCache.txt");
}

struct Files {
    std::vector<std::string> sources; // relative to the tree's top
    std::vector<std::string> cmake;   // CMakeLists.txt and *.cmake
};

// Walks the tree depth first and adds to one Files value passed down through the calls. Paths are
// stored relative to root with forward slashes, the form the table's folder names are compared
// with.
void Collect(const fs::path& root, const fs::path& dir, Files& files)
{
    std::vector<fs::path> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        entries.push_back(e.path());
    // directory_iterator gives entries in no fixed order; sorting makes the order of the findings
    // the same on every run.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& p : entries) {
        // This must come before is_directory, which follows links: a link to a parent folder would
        // send the recursion round in a circle.
        if (fs::is_symlink(p))
            continue;
        std::string relative = p.lexically_relative(root).generic_string();
        if (fs::is_directory(p)) {
            if (!Skipped(p, dir == root))
                Collect(root, p, files);
        } else if (kSourceEndings.count(p.extension().string())) {
            files.sources.push_back(relative);
        } else if (dir != root && (p.filename() == "CMakeLists.txt" || p.extension() == ".cmake")) {
            files.cmake.push_back(relative); // the top's own build files belong to no folder
        }
    }
}

// Where one folder reaches another: nothing, or the finding that it stands above or beside.
void Direction(const Table& table, const std::string& owner, const std::string& folder, const std::string& where,
               std::vector<Finding>& findings)
{
    if (folder == owner)
        return;
    // Rows count from the top, so a smaller number is a higher row. With lib in row 1 and base in
    // row 2, base reaching lib gives 1 < 2, an Upward finding. Reaching a lower row adds nothing.
    int from = table.RowOf(owner), to = table.RowOf(folder);
    if (to < from)
        findings.push_back({Fault::Upward, where + " of " + folder + "/, which stands above " + owner + "/"});
    else if (to == from)
        findings.push_back({Fault::SideBySide, where + " of " + folder + "/, which stands beside " + owner + "/"});
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int LineAt(const std::string& text, std::size_t offset)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The words of a CMake call's arguments; variables (${...}) and generator expressions are
// left out, since their targets are not known here.
std::vector<std::string> Words(const std::string& arguments)
{
    std::vector<std::string> out;
    std::stringstream in(arguments);
    for (std::string w; in >> w;)
        if (w.find('$') == std::string::npos && w.front() != '#')
            out.push_back(w);
    return out;
}

// The links of the tree's own targets to each other, held against the table.
void CheckLinks(const fs::path& root, const Table& table, const std::vector<std::string>& files, Result& result)
{
    static const std::regex kTarget(R"re(\b(ktw_library|add_library|add_executable)\(\s*([A-Za-z0-9_.:+-]+))re");
    // [^)]* also matches newlines, so a call spread over several lines is taken whole, up to its
    // first closing parenthesis.
    static const std::regex kLinks(R"re(\b(ktw_library|target_link_libraries)\(([^)]*)\))re");
    // Filled from all files before any link is looked at, because a file can link a target that a
    // later file makes: base/ sorts before lib/, yet may name a target of lib/.
    std::map<std::string, std::string> folderOfTarget;
    for (const std::string& file : files) {
        std::string text = ReadAll(root / file);
        for (std::sregex_iterator m(text.begin(), text.end(), kTarget), end; m != end; ++m)
            if ((*m)[2].str().find('$') == std::string::npos)
                folderOfTarget[(*m)[2].str()] = table.FolderOf(file);
    }
    for (const std::string& file : files) {
        std::string text = ReadAll(root / file);
        for (std::sregex_iterator m(text.begin(), text.end(), kLinks), end; m != end; ++m) {
            std::vector<std::string> words = Words((*m)[2].str());
            // The first word is the target that does the linking. One that the first pass did not
            // find has no folder to compare from.
            if (words.empty() || !folderOfTarget.count(words[0]))
                continue;
            const std::string& owner = folderOfTarget[words[0]];
            // ktw_library links what follows LIBS; target_link_libraries all it names.
            bool ktw = (*m)[1].str() == "ktw_library";
            // For ktw_library(a x.cpp LIBS b DIRS c) this starts false and skips x.cpp, turns true
            // at LIBS so that b is checked, and turns false again at DIRS so that c is skipped.
            bool linking = !ktw;
            for (std::size_t i = 1; i < words.size(); ++i) {
                if (ktw && (words[i] == "LIBS" || words[i] == "DIRS")) {
                    linking = words[i] == "LIBS";
                    continue;
                }
                if (!linking)
                    continue;
                // Words such as PUBLIC and the names of outside libraries are looked up like the
                // rest and drop out here when no target of the tree bears the name.
                auto lib = folderOfTarget.find(words[i]);
                if (lib == folderOfTarget.end() || lib->second.empty())
                    continue;
                ++result.links;
                // The match begins at the call's name, so the line reported is where the call
                // starts, even when the library is named some lines below.
                std::string where = file + ":" + std::to_string(LineAt(text, static_cast<std::size_t>(m->position()))) +
                                    ": " + words[0] + " links " + words[i];
                Direction(table, owner, lib->second, where, result.findings);
            }
        }
    }
}

// The tree-relative path an include names: beside the including file first, then from the
// tree's top. A bare name found in neither place is a generated header of the file's own
// target (empty answer); any other path is taken as written.
std::string Resolve(const fs::path& root, const std::string& file, const std::string& include)
{
    // Normalising matters for the folder lookup: "../a.h" in mid/inner/i.h gives mid/inner/../a.h,
    // which by its prefix would count as mid/inner; normalised it is mid/a.h and belongs to mid.
    fs::path beside = fs::path(file).parent_path() / include;
    if (fs::exists(root / beside))
        return beside.lexically_normal().generic_string();
    if (include.find('/') == std::string::npos && !fs::exists(root / include))
        return {};
    return fs::path(include).lexically_normal().generic_string();
}

} // namespace

// Fills the table line by line and stops at the first bad line. The error text is written only on
// failure, so the caller passes an empty string and finds it still empty on success.
Table Table::Read(const fs::path& file, std::string* error)
{
    Table table;
    std::ifstream in(file);
    if (!in) {
        *error = file.string() + ": cannot be read";
        return {};
    }
    // Holds the folders of all rows, not just the current one, so that RowOf has a single answer
    // for each.
    std::set<std::string> seen;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        std::stringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) {
            std::string where = file.filename().string() + ":" + std::to_string(number) + ": ";
            // Takes the next word as the public folder of the folder just read. "lib public:
            // lib/api" makes a row with lib alone and maps lib to lib/api, so FolderOf still
            // answers lib for lib/api/lib.h.
            if (word == "public:") {
                std::string inner;
                if (row.empty() || !(words >> inner) || !Inside(inner, row.back())) {
                    *error = where + "\"public:\" names no folder inside the folder before it";
                    return {};
                }
                table.publicFolders[row.back()] = inner;
                continue;
            }
            if (!IsFolderName(word) || !seen.insert(word).second) {
                *error = where + "\"" + word + "\" is not a folder name, or is listed twice";
                // A fresh table is returned, so rows already read from earlier lines are dropped.
                return {};
            }
            row.push_back(word);
        }
        if (!row.empty())
            table.rows.push_back(row);
    }
    return table;
}

std::string Table::FolderOf(const std::string& path) const
{
    std::string best;
    // Listed folders may nest. With mid and mid/inner both listed, mid/inner/i.h lies inside both,
    // and the longer name wins whatever the order of the rows.
    for (const auto& row : rows)
        for (const std::string& folder : row)
            if (Inside(path, folder) && folder.size() > best.size())
                best = folder;
    return best;
}

int Table::RowOf(const std::string& folder) const
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::find(rows[i].begin(), rows[i].end(), folder) != rows[i].end())
            return static_cast<int>(i);
    return -1;
}

Result Check(const fs::path& root, const Table& table)
{
    // The raw string needs the delimiter re because the pattern itself holds )" and would end
    // there otherwise. The ^ keeps out an #include that follows // on its line, and includes in
    // angle brackets do not match.
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    Result result;
    Files files;
    Collect(root, root, files);
    for (const std::string& file : files.sources) {
        ++result.files;
        std::string owner = table.FolderOf(file);
        if (owner.empty()) {
            // The file is counted, but its includes are not read: without an owner there is no row
            // to compare them with.
            result.findings.push_back({Fault::Unlisted, file + ": stands in no folder of the table"});
            continue;
        }
        std::ifstream in(root / file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, kInclude))
                continue;
            // Counted before the path is resolved, so includes of generated headers are in the
            // number too.
            ++result.includes;
            std::string include = m[1].str();
            std::string target = Resolve(root, file, include);
            if (target.empty())
                continue;
            std::string where = file + ":" + std::to_string(number) + ": includes \"" + include + "\"";
            std::string folder = table.FolderOf(target);
            if (folder.empty()) {
                result.findings.push_back({Fault::Unlisted, where + ", which stands in no folder of the table"});
                continue;
            }
            // The folder's own files may include its private parts. This finding does not end the
            // turn: Direction still runs, so one include can be both private and upward.
            if (auto pub = table.publicFolders.find(folder);
                folder != owner && pub != table.publicFolders.end() && !Inside(target, pub->second)) {
                result.findings.push_back(
                    {Fault::Private, where + ": outside " + folder + "/ only " + pub->second + "/ is included"});
            }
            Direction(table, owner, folder, where, result.findings);
        }
    }
    CheckLinks(root, table, files.cmake, result);
    return result;
}

} // namespace layoutcheck
