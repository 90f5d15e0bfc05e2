// The renderer: mirrors the window core's windows into Qt widgets, turns a person's input
// into the core's user actions (run in the program's loop, never inside a Qt handler),
// shows the modal service's boxes and dialogs, joins the desktop clipboard, prints through
// Qt's printer, measures text with the desktop's fonts, and lets Qt wait in the program's
// one wait. A program starts it before its start-up; without it everything is headless.
#pragma once
#include "platform/ui/core/window.h"

#include <QImage>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ktw::qt {

bool StartRenderer(int& argc, char** argv); // creates the QApplication unless one exists
void StopRenderer();
bool RendererRunning();

QWidget* WidgetOf(HWND hwnd);   // the mirror of a window, nullptr when it has none
HWND WindowOf(const QWidget* w); // the window a widget mirrors (or one of its parts)
// Renders a window (with its children) offscreen as a picture.
QImage Grab(HWND hwnd);
bool SavePng(HWND hwnd, const std::string& path);

// Runs an action in the program's message loop: posted to the renderer's own window,
// performed when the loop dispatches it.
void PostAction(std::function<void()> action);

// Files a person dropped (host paths) as the DOS paths WM_DROPFILES carries.
std::vector<std::string> DosPaths(const std::vector<std::string>& hostPaths);

} // namespace ktw::qt
