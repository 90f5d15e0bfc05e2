// Resource text of the first-generation configuration pages.
#include "devices/config/qd/resources.h"

const char kQDConfigResources[] = R"RES(
string 5086 "The NetWare device name must not be empty."
)RES";

bool LoadQDConfigResources(HINSTANCE inst, std::string* error)
{
    return ktw::LoadResourceText(inst, kQDConfigResources, error);
}
