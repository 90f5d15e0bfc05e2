// Feeds arbitrary bytes to the SZDD expansion of the installer's LZEXPAND: whatever the
// data, the result is an error code or exactly the stated size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/setupsys/lzexpand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string in(reinterpret_cast<const char*>(data), size);
    // Keep stated sizes small so that a run is not spent writing blanks.
    if (in.size() >= 14 && in.compare(0, 4, "SZDD") == 0) {
        in[12] = 0;
        in[13] = 0;
    }
    std::string out;
    LONG n = ktw::ExpandSzdd(in, out);
    if (n >= 0 && static_cast<std::size_t>(n) != out.size()) {
        std::abort();
    }
    return 0;
}
