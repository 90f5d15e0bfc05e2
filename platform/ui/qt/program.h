// What a program's main needs of the renderer, without Qt's headers: start it before the
// program's start-up, stop it at the end, and grab a window as a PNG.
#pragma once
#include "platform/ui/core/window.h"

#include <string>

namespace ktw::qt {
bool StartRenderer(int& argc, char** argv); // creates the QApplication unless one exists
void StopRenderer();
bool SavePng(HWND hwnd, const std::string& path);
} // namespace ktw::qt
