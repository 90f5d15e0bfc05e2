// The renderer's services to the core: boxes and common dialogs, printing, the clipboard.
#pragma once
#include "platform/ui/core/modal.h"
#include "platform/ui/core/printing.h"

namespace ktw::qt {
ktw::ModalService& QtModal();
ktw::PrintService& QtPrint();
void JoinClipboard();  // both ways between the core's clipboard and the desktop's
void LeaveClipboard();
// Renders a recorded job on a QPrinter (a PDF file when one is named); false on failure.
bool PrintJobTo(const ktw::PrintJob& job, const std::string& pdfFile, const std::string& printer);
} // namespace ktw::qt
