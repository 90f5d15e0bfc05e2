// The application framework: everything the console's classes derive from and call.
#pragma once
#include "platform/ui/framework/app.h"
#include "platform/ui/framework/bars.h"
#include "platform/ui/framework/collections.h"
#include "platform/ui/framework/ddx.h"
#include "platform/ui/framework/dialog.h"
#include "platform/ui/framework/document.h"
#include "platform/ui/framework/file.h"
#include "platform/ui/framework/frame.h"
#include "platform/ui/framework/geometry.h"
#include "platform/ui/framework/ids.h"
#include "platform/ui/framework/time.h"
#include "platform/ui/framework/view.h"
