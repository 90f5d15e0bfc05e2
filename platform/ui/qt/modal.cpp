// The modal service on the desktop: message boxes, file, print, page set-up and colour
// dialogs, each opened (not executed) and waited for in the core's modal loop, so posts and
// timers go on while it is up and idle processing does not.
#include "platform/ui/qt/mirror.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/services.h"
#include "platform/ui/qt/text.h"
#include "platform/win/dospath.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>

namespace ktw::qt {

namespace {

// Climbs from the owner through its parents to the first window that has a mirror, then takes that
// widget's top-level window as the dialog's parent. A null owner, or a chain without any mirror,
// gives nullptr and so a dialog without a parent.
QWidget* OwnerWidget(HWND owner)
{
    for (HWND h = owner; h; h = GetParent(h)) {
        if (QWidget* w = MirrorWidget(h)) {
            return w->window();
        }
    }
    return nullptr;
}

// Waits in the core's modal loop until the dialog has finished.
template <class D> int RunOpen(D& dialog, HWND owner)
{
    bool done = false;
    int result = 0;
    // Connected before open() so the result can't be missed. The lambda writes to this function's
    // locals by reference, so the dialog has to finish before RunOpen returns.
    QObject::connect(&dialog, &QDialog::finished, [&](int r) {
        result = r;
        done = true;
    });
    dialog.open();
    ktw::RunModalLoop(nullptr, owner, [&] { return done; });
    if (!done) {
        // reject() emits finished synchronously, so the lambda runs here and the caller gets
        // QDialog::Rejected.
        dialog.reject(); // WM_QUIT ended the loop
    }
    return result;
}

// Maps a button name to its Win32 id by exact, case-sensitive match; a name outside the table
// counts as IDOK.
int ButtonId(const QString& name)
{
    static const std::pair<const char*, int> ids[] = {
        { "OK", IDOK }, { "Cancel", IDCANCEL }, { "Abort", IDABORT }, { "Retry", IDRETRY },
        { "Ignore", IDIGNORE }, { "Yes", IDYES }, { "No", IDNO },
    };
    for (auto [n, id] : ids) {
        if (name == n) {
            return id;
        }
    }
    return IDOK;
}

// Builds the box from the request and reads the answer from the clicked button, not from RunOpen's
// result, because Qt's result code for custom buttons is not a Win32 id.
ktw::ModalAnswer Box(const ktw::ModalRequest& r)
{
    QMessageBox box(OwnerWidget(r.owner));
    box.setWindowTitle(FromCp1252(r.title));
    box.setText(FromCp1252(r.text));
    // Plain text keeps Qt from treating a message with "<" or "&" in it as markup.
    box.setTextFormat(Qt::PlainText);
    QString icon = QString::fromStdString(r.icon);
    box.setIcon(icon == "Stop" ? QMessageBox::Critical : icon == "Question" ? QMessageBox::Question
                : icon == "Exclamation" ? QMessageBox::Warning : icon == "Information" ? QMessageBox::Information
                                                                                        : QMessageBox::NoIcon);
    std::map<QAbstractButton*, int> ids;
    // "Yes|No" makes two buttons: Yes with IDYES and the accept role, No with IDNO and the reject
    // role. With no Cancel present, Qt takes the single reject-role button for Escape, so Escape
    // answers IDNO.
    for (const QString& name : QString::fromStdString(r.buttons).split('|', Qt::SkipEmptyParts)) {
        int id = ButtonId(name);
        QPushButton* b = box.addButton(name, id == IDCANCEL || id == IDNO ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        ids[b] = id;
        // defaultButton is compared with the button's id, not with its position in the list.
        if (id == r.defaultButton) {
            box.setDefaultButton(b);
        }
        if (id == IDCANCEL) {
            box.setEscapeButton(b);
        }
    }
    RunOpen(box, r.owner);
    ktw::ModalAnswer a;
    auto it = ids.find(box.clickedButton());
    // No button was clicked when WM_QUIT ended the loop. A box with one button then answers with
    // that button's id, so a lone OK still gives IDOK; otherwise the answer is IDCANCEL.
    a.button = it != ids.end() ? it->second : (ids.size() == 1 ? ids.begin()->second : IDCANCEL);
    a.ok = true;
    return a;
}

// "Packages (*.PKG)|*.PKG|Images (*.S)|*.S" as Qt's name filters.
QStringList Filters(const std::string& filter)
{
    QStringList parts = FromCp1252(filter).split('|');
    QStringList out;
    // Parts are read in pairs, label then patterns, and a last label without patterns is dropped.
    // "Images|*.S;*.PKG" becomes "Images (*.s *.S *.pkg *.PKG)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // A case-insensitive match of DOS patterns: both cases.
        QStringList both;
        for (const QString& p : patterns.split(' ', Qt::SkipEmptyParts)) {
            both << p.toLower() << p.toUpper();
        }
        // A pattern without letters, such as *.*, is the same in both cases and would otherwise be
        // listed twice.
        both.removeDuplicates();
        out << parts[i].trimmed() + " (" + both.join(' ') + ")";
    }
    return out;
}

// Serves both Open and Save. Paths are DOS paths on the caller's side and host paths inside Qt, so
// the initial file is converted on the way in and the chosen one on the way out.
ktw::ModalAnswer File(const ktw::ModalRequest& r)
{
    bool save = r.kind == ktw::ModalKind::Save;
    QFileDialog d(OwnerWidget(r.owner), FromCp1252(r.title));
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : (r.style & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                               : QFileDialog::AnyFile);
    // The flags have opposite senses: Qt asks before overwriting unless told not to, while the
    // request asks for the prompt with OFN_OVERWRITEPROMPT.
    d.setOption(QFileDialog::DontConfirmOverwrite, !(r.style & OFN_OVERWRITEPROMPT));
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setNameFilters(Filters(r.text));
    if (!r.defaultExt.empty()) {
        d.setDefaultSuffix(FromCp1252(r.defaultExt));
    }
    if (!r.initialFile.empty()) {
        d.selectFile(FromCp1252(HostPath(r.initialFile)));
    }
    ktw::ModalAnswer a;
    // RunOpen has to come first, since the selection is final once the dialog has closed.
    a.ok = RunOpen(d, r.owner) == QDialog::Accepted && !d.selectedFiles().isEmpty();
    if (a.ok) {
        a.file = DosPathFromHost(ToCp1252(d.selectedFiles().first()));
    }
    a.button = a.ok ? IDOK : IDCANCEL;
    return a;
}

ktw::ModalAnswer Print(const ktw::ModalRequest& r)
{
    // Both dialogs write their choices into this printer, which is declared outside the branches
    // so that it outlives them and can be read below. It is new on each call, so settings don't
    // carry over.
    QPrinter printer;
    ktw::ModalAnswer a;
    if (r.style & PD_PRINTSETUP) {
        QPageSetupDialog d(&printer, OwnerWidget(r.owner));
        a.ok = RunOpen(d, r.owner) == QDialog::Accepted;
    } else {
        QPrintDialog d(&printer, OwnerWidget(r.owner));
        a.ok = RunOpen(d, r.owner) == QDialog::Accepted;
    }
    if (a.ok) {
        // Raised to at least 1 before the narrowing to WORD.
        a.copies = static_cast<WORD>(std::max(1, printer.copyCount()));
        // An output file name means the user chose printing to a file; otherwise the printer's
        // name is passed on.
        if (!printer.outputFileName().isEmpty()) {
            a.file = ToCp1252(printer.outputFileName());
            a.printer = "PDF";
        } else {
            a.printer = ToCp1252(printer.printerName());
        }
    }
    a.button = a.ok ? IDOK : IDCANCEL;
    return a;
}

ktw::ModalAnswer Color(const ktw::ModalRequest& r)
{
    QColorDialog d(OwnerWidget(r.owner));
    ktw::ModalAnswer a;
    a.ok = RunOpen(d, r.owner) == QDialog::Accepted;
    // After a cancel the selected colour is invalid and its channels read as 0, so a.color is
    // black; a.ok tells that apart from a chosen black.
    QColor c = d.selectedColor();
    a.color = RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
    a.button = a.ok ? IDOK : IDCANCEL;
    return a;
}

class Service : public ktw::ModalService {
public:
    ktw::ModalAnswer Ask(const ktw::ModalRequest& r) override
    {
        switch (r.kind) {
        case ktw::ModalKind::MessageBox: return Box(r);
        case ktw::ModalKind::Open:
        case ktw::ModalKind::Save: return File(r);
        case ktw::ModalKind::Print: return Print(r);
        case ktw::ModalKind::Color: return Color(r);
        }
        return {};
    }
};

} // namespace

// The service has no state, so one instance, built on the first call, serves all callers.
ktw::ModalService& QtModal()
{
    static Service s;
    return s;
}

} // namespace ktw::qt
