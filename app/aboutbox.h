// The About box: the program's description, version and copyright from its version resource.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/framework/framework.h"

// A version resource: its first translation (language, code page) and its string values,
// each under "\StringFileInfo\<language><code page>\<name>".
struct VersionResource {
    WORD language = 0;
    WORD codePage = 0;
    std::vector<std::pair<std::string, std::string>> strings; // full path, value
};

// The version resource of the console's executable.
const VersionResource& ConsoleVersion();

class CAboutBox : public CDialog {
public:
    explicit CAboutBox(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    BOOL OnInitDialog() override;

    // The resource the box reads; null when the executable has none (tests change it).
    static const VersionResource* Version;
};
