// The program K490AL: under the renderer when there is a display (or QT_QPA_PLATFORM names
// one, such as offscreen), headless otherwise.
#include <cstdlib>

#include "logger/logger.h"
#include "platform/ui/qt/program.h"

int main(int argc, char** argv)
{
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (display) {
        ktw::qt::StartRenderer(argc, argv);
    }
    int code = LoggerMain(ktw::ProgramInstance(), SW_SHOWNORMAL);
    if (display) {
        ktw::qt::StopRenderer();
    }
    return code;
}
