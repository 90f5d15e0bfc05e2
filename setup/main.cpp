// The installer's entry point.
#include "setup/setup.h"

#include "platform/ui/core/resources.h"

int main() { return SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL); }
