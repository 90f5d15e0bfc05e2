// The program K490AL.
#include "logger/logger.h"

int main()
{
    return LoggerMain(ktw::ProgramInstance(), SW_SHOWNORMAL);
}
