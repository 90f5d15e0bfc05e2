// The AppleTalk passwords of [LantoLan:AT] and [DialOut:AT].
#include "msglib/cfgdoctables.h"

namespace cfgdoc {

u32 CfgFormatAtPassword(const char*, u16, char*, std::size_t) { return ML_ERR_INVALID_DATA; }

bool CfgReadAtPassword(const TEXT_TRANSFER&, char*, u16, const char*) { return false; }

} // namespace cfgdoc
