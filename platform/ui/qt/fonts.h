// Fonts of the window system as Qt fonts, and the text-metrics service that measures with
// them (so dialog units follow the desktop's fonts).
#pragma once
#include "platform/ui/core/gdi.h"

#include <QFont>

namespace ktw::qt {
QFont QtFont(const LOGFONT& font);
ktw::TextMetricsService& QtTextMetrics();
} // namespace ktw::qt
