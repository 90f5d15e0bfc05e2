// The page-state messages of the configuration windows: the General page announces a
// protocol or function switched on or off (wParam 1 or 0) to its frame, which passes the
// message to its direct children, so that the current page follows.
#pragma once
#include "platform/ui/framework/framework.h"

constexpr UINT WM_IPSTATE = WM_USER + 101;
constexpr UINT WM_IPXSTATE = WM_USER + 102;
constexpr UINT WM_NETBEUISTATE = WM_USER + 104;
constexpr UINT WM_LLCSTATE = WM_USER + 105;
constexpr UINT WM_DIALINSTATE = WM_USER + 110;
