// The program K490MF: under the renderer when there is a display (or QT_QPA_PLATFORM names
// one, such as offscreen), headless otherwise.
#include <cstdlib>

#include "app/consoleapp.h"
#include "platform/ui/qt/program.h"

int main(int argc, char** argv)
{
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (display)
        ktw::qt::StartRenderer(argc, argv);
    int code = 0;
    {
        CKTWApp app;
        std::string line;
        for (int i = 1; i < argc; ++i)
            line += (i > 1 ? " " : "") + std::string(argv[i]);
        app.m_lpCmdLine = line.c_str();
        code = app.InitInstance() ? app.Run() : app.ExitInstance();
    }
    if (display)
        ktw::qt::StopRenderer();
    return code;
}
