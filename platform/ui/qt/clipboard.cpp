// The core's clipboard joined to the desktop's: CF_TEXT as text/plain, registered formats as
// MIME data "application/x-ktw-<name>", both ways. Data from outside keep their true size.
#include "platform/ui/core/clipboard.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/services.h"
#include "platform/ui/qt/text.h"
#include "platform/win/system.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cstring>

namespace ktw::qt {

namespace {

// Carries clipboard contents between the core and the Qt desktop, one function for each direction.
// JoinClipboard hooks both up: the core's observer runs ToDesktop, and Qt's dataChanged signal
// runs FromDesktop. Each takes a full snapshot of one side and replaces the other side's contents
// with it. FromDesktop reads the MIME data at once but writes to the core in a posted action. Both
// raise g_copying while they write, so the change they cause does not start a copy the other way.
const QString kPrefix = QStringLiteral("application/x-ktw-");
bool g_joined = false;
bool g_copying = false; // a change made by the other side is not sent back
QMetaObject::Connection g_connection;

QByteArray BlockBytes(HANDLE h, bool text)
{
    DWORD size = GlobalSize(h);
    auto* p = static_cast<const char*>(GlobalLock(h));
    if (!p) {
        return {};
    }
    // Text ends at its first NUL, with the block size as the limit if there is none; other data
    // take the whole block.
    QByteArray out(p, static_cast<qsizetype>(text ? strnlen(p, size) : size));
    GlobalUnlock(h);
    return out;
}

HGLOBAL Block(const QByteArray& bytes, bool text)
{
    // Text gets one byte more, zeroed by GMEM_ZEROINIT, as its terminator: 5 characters make a
    // 6-byte block.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes.size() + (text ? 1 : 0)));
    if (auto* p = static_cast<char*>(GlobalLock(h))) {
        std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        GlobalUnlock(h);
    }
    return h;
}

// Core to desktop, after a program closed the clipboard with a change.
void ToDesktop()
{
    if (g_copying) {
        return;
    }
    auto* mime = new QMimeData;
    if (OpenClipboard(nullptr)) {
        // Formats below 0xC000 other than CF_TEXT are passed over.
        for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
            HANDLE h = GetClipboardData(f);
            if (!h) {
                continue;
            }
            if (f == CF_TEXT) {
                mime->setText(FromCp1252(BlockBytes(h, true).toStdString()));
            } else if (f >= 0xC000) {
                char name[128] = {};
                GetClipboardFormatName(f, name, sizeof name);
                mime->setData(kPrefix + FromCp1252(name), BlockBytes(h, false));
            }
        }
        CloseClipboard();
    }
    g_copying = true;
    // Qt takes ownership of mime here.
    QApplication::clipboard()->setMimeData(mime);
    g_copying = false;
}

// Desktop to core, when something outside put data there.
void FromDesktop()
{
    if (g_copying || QApplication::clipboard()->ownsClipboard()) {
        return; // our own data coming back
    }
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime) {
        return;
    }
    struct Item {
        std::string format;
        QByteArray bytes;
    };
    // An empty format name marks the plain text item.
    std::vector<Item> items;
    if (mime->hasText()) {
        items.push_back({ "", QByteArray::fromStdString(ToCp1252(mime->text())) });
    }
    for (const QString& f : mime->formats()) {
        if (f.startsWith(kPrefix)) {
            items.push_back({ ToCp1252(f.mid(kPrefix.size())), mime->data(f) });
        }
    }
    // The items are captured by value, since Qt's mime pointer may not outlive the next clipboard
    // change.
    PostAction([items] {
        if (!OpenClipboard(nullptr)) {
            return;
        }
        // Stays up past CloseClipboard, whose change notice would otherwise bring ToDesktop in.
        g_copying = true;
        EmptyClipboard();
        for (const auto& i : items) {
            UINT format = i.format.empty() ? CF_TEXT : RegisterClipboardFormat(i.format.c_str());
            SetClipboardData(format, Block(i.bytes, i.format.empty()));
        }
        CloseClipboard();
        g_copying = false;
    });
}

} // namespace

void JoinClipboard()
{
    ktw::SetClipboardObserver(ToDesktop);
    // A second connection would run FromDesktop twice for each change.
    if (!g_joined) {
        g_connection = QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, FromDesktop);
        g_joined = true;
    }
}

void LeaveClipboard()
{
    ktw::SetClipboardObserver({});
    if (g_joined) {
        QObject::disconnect(g_connection);
        g_joined = false;
    }
}

} // namespace ktw::qt
