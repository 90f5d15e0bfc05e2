// The window system for the programs: everything of USER, GDI's text metrics and COMMDLG
// that they call, and the services of platform/win.
#pragma once
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/controls.h"
#include "platform/ui/core/dialog.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/help.h"
#include "platform/ui/core/menu.h"
#include "platform/ui/core/messages.h"
#include "platform/ui/core/modal.h"
#include "platform/ui/core/resources.h"
#include "platform/ui/core/window.h"
#include "platform/win/dospath.h"
#include "platform/win/profile.h"
#include "platform/win/regdb.h"
#include "platform/win/system.h"
