// The installer's entry point: the desktop renderer, then setup.
#include "setup/setup.h"

#include "platform/ui/qt/renderer.h"

int main(int argc, char** argv)
{
    ktw::qt::StartRenderer(argc, argv);
    int result = SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL);
    ktw::qt::StopRenderer();
    return result;
}
