// The "Progman" DDE server: Program Manager commands, "[Command (arguments)]" one or more
// in a row, names in any letter case, arguments separated by commas and optionally in
// double quotes, turned into freedesktop menu entries:
// - CreateGroup (name) makes the group or makes it the current one: a directory entry in
//   $XDG_DATA_HOME/desktop-directories and a menu file in
//   $XDG_CONFIG_HOME/menus/applications-merged listing the group's items;
// - ShowGroup (name, show) answers whether the group exists;
// - AddItem (command line, name, ...) adds an item to the current group: a desktop entry
//   in $XDG_DATA_HOME/applications whose Exec runs the command line's file (a file that
//   is no program opens with xdg-open) and whose Path is the file's folder;
// - ReplaceItem (name) removes that item of the current group; not acknowledged when the
//   group has no such item.
// A command that fails (unknown, wrong arguments, no current group, a file not written)
// is not acknowledged and the commands after it are not run.
#pragma once
#include <string>
#include <vector>

namespace ktw {

struct ProgmanCommand {
    std::string text; // the execute string received
    bool acknowledged = false;
};

// Test switches of the server.
struct ProgmanBehaviour {
    bool refuseConnection = false; // DdeConnect to "Progman" fails
    int noAckFor = 0;              // the k-th execute (from 1) is not acknowledged
    bool noAnswer = false;         // executes are never answered (the client times out)
};
void SetProgmanBehaviour(const ProgmanBehaviour& behaviour);
const std::vector<ProgmanCommand>& ProgmanTranscript();
void ResetProgman(); // behaviour, transcript and current group

// Runs one execute string; answers whether every command in it succeeded.
bool ProgmanExecute(const std::string& commands);

// The folders entries go to ($XDG_* or their defaults under $HOME).
std::string DesktopDataHome();
std::string DesktopConfigHome();
// The name (without folder) that a group's directory entry and menu file take with
// ".directory" and ".menu", and the file name of an item's desktop entry.
std::string GroupFileId(const std::string& group);
std::string ItemFileId(const std::string& group, const std::string& item);

namespace detail {
bool ProgmanRefusesConnection();
bool ProgmanAnswers();
} // namespace detail

} // namespace ktw
