// A person's input on the widgets arriving as the core's notifications in the program's
// loop; boxes and dialogs inside the modal loop; Cancel seen by a message pump.
#include "qtfixture.h"

#include "platform/ui/core/dropfiles.h"
#include "platform/ui/core/spreadsheet.h"
#include "platform/ui/core/atom.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

using namespace ktwqt;

namespace {

// A WM_COMMAND reduced to control id and notification code, with equality so that whole lists can
// be compared and searched.
struct Note {
    int id;
    int code;
    bool operator==(const Note&) const = default;
};
// The dialog and window procedures are plain functions without access to the fixture, so they
// record into globals. The Input constructor empties both before a test.
std::vector<Note> g_notes;
std::vector<std::string> g_log;

// Commands go to g_notes, grid events and dropped files to g_log. TRUE means handled; for
// WM_INITDIALOG it lets the dialog set the default focus.
BOOL RecordingDialog(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        g_notes.push_back({ LOWORD(wParam), HIWORD(wParam) });
        return TRUE;
    }
    if (msg == WM_GRIDEVENT) {
        auto* ev = reinterpret_cast<const GRIDEVENT*>(lParam);
        // A grid event becomes its name and its values with spaces between, column before row:
        // "CLICK 2 3" is column 2, row 3.
        std::string line = ev->name;
        for (int i = 0; i < ev->paramCount; ++i) {
            line += " " + std::to_string(ev->values[i]);
        }
        g_log.push_back(line);
        return TRUE;
    }
    if (msg == WM_DROPFILES) {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        UINT n = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            char buf[260];
            DragQueryFile(drop, i, buf, sizeof buf);
            g_log.push_back(std::string("drop ") + buf);
        }
        // This releases the drop handle, so it has to come after the last DragQueryFile.
        DragFinish(drop);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

// A dialog with a button, an edit, a list box, a grid and Cancel, shown by the renderer. Tests act
// on the Qt widgets, then call Drain or run their own loop so that the queued messages reach
// RecordingDialog, and compare what it recorded.
class Input : public QtTest {
protected:
    Input()
    {
        g_notes.clear();
        g_log.clear();
        using I = ktw::DialogItemTemplate;
        ktw::DialogTemplate t;
        t.caption = "Input";
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.cx = 260;
        t.cy = 160;
        t.items = {
            I { 10, "BUTTON", "Go", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 4, 4, 40, 14 },
            I { 11, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 50, 4, 80, 12 },
            I { 12, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 4, 24, 100, 50 },
            I { 13, "SpreadSheet", "", WS_TABSTOP | WS_VISIBLE, 0, 110, 24, 140, 90 },
            I { IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 4, 140, 40, 14 },
        };
        for (const char* n : { "CLICK", "DBLCLICK", "KEYPRESS", "KEYUP", "MOUSEUP", "BLOCKSELECTED", "SELCHANGE" }) {
            GlobalAddAtom(n);
        }
        dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, RecordingDialog, 0);
        for (const char* s : { "alpha", "beta", "gamma" }) {
            SendDlgItemMessage(dlg, 12, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        }
        HWND g = GetDlgItem(dlg, 13);
        ktw::GridSetNumber(g, "MaxRows", 5);
        ktw::GridSetNumber(g, "MaxCols", 2);
        // Notifications from creating and filling the dialog are delivered now and thrown away, so
        // a test finds only its own.
        Drain();
        g_notes.clear();
    }
    QWidget* W(int id) { return ktw::qt::WidgetOf(GetDlgItem(dlg, id)); }
    HWND dlg = nullptr;
};

TEST_F(Input, ClicksKeysRowsAndTypingArriveInTheLoop)
{
    QTest::mouseClick(W(10), Qt::LeftButton);
    // Qt's handler only queues the click; RecordingDialog sees it when Drain dispatches the queue.
    EXPECT_TRUE(g_notes.empty()); // nothing ran inside Qt's handler
    Drain();
    EXPECT_EQ(g_notes, (std::vector<Note> { { 10, BN_CLICKED } }));

    g_notes.clear();
    auto* list = static_cast<QListView*>(W(12));
    QRect row1 = list->visualRect(list->model()->index(1, 0));
    // Item views take the mouse on their viewport, and visualRect is in the viewport's
    // coordinates. Rows count from 0, so this is "beta".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1.center());
    Drain();
    EXPECT_EQ(SendDlgItemMessage(dlg, 12, LB_GETCURSEL, 0, 0), 1);
    // The whole list is compared, so focus must come before the selection, and nothing may come
    // twice.
    EXPECT_EQ(g_notes, (std::vector<Note> { { 12, LBN_SETFOCUS }, { 12, LBN_SELCHANGE } }));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, {}));

    g_notes.clear();
    for (QChar c : QString::fromUtf8("Größe")) { // typed as a person would, one key a character
        QTest::sendKeyEvent(QTest::Click, W(11), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    Drain();
    char buf[32] = {};
    GetDlgItemText(dlg, 11, buf, sizeof buf);
    // The literal is split before the e, which would otherwise be read as another hex digit of
    // \xDF. The typed Unicode text arrives as code page 1252, one byte a character.
    EXPECT_STREQ(buf, "Gr\xF6\xDF" "e");
    // EN_CHANGE is searched for, not compared as a list, because typing brings other notifications
    // too.
    EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), Note { 11, EN_CHANGE }), g_notes.end());
    EXPECT_EQ(static_cast<QLineEdit*>(W(11))->text(), QString::fromUtf8("Größe"));
}

TEST_F(Input, GridClicksAndKeysFireItsEvents)
{
    auto* view = static_cast<QTableView*>(W(13));
    QRect cell = view->visualRect(view->model()->index(2, 1)); // row 3, column 2
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    Drain();
    EXPECT_EQ(g_log, (std::vector<std::string> { "CLICK 2 3", "MOUSEUP" }));
    g_log.clear();
    QTest::keyClick(view, Qt::Key_Space);
    Drain();
    EXPECT_EQ(g_log, (std::vector<std::string> { "KEYPRESS 32", "KEYUP 32 0" }));
    g_log.clear();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    Drain();
    ASSERT_FALSE(g_log.empty());
    // Only the last entry is checked, as the presses of a double click may log events of their own
    // before it.
    EXPECT_EQ(g_log.back(), "DBLCLICK 2 3");
}

// A handler that pumps messages (a progress loop) sees Cancel pressed meanwhile: the click
// is still in Qt's queue when the pump starts, and PeekMessage gives the renderer its turn.
TEST_F(Input, CancelClickedDuringAPeekMessagePumpArrives)
{
    QWidget* cancel = W(IDCANCEL);
    QPoint at = cancel->rect().center();
    // Posted, not sent, so that the click waits in Qt's queue until the pump below runs. Qt owns
    // the posted events and deletes them.
    QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonPress, at, cancel->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::LeftButton, {}));
    QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonRelease, at, cancel->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::NoButton, {}));
    bool cancelled = false;
    // The inner loop ends whenever the queue is empty, so the pump gets up to five passes for the
    // click to come through.
    for (int step = 0; step < 5 && !cancelled; ++step) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        cancelled = std::find(g_notes.begin(), g_notes.end(), Note { IDCANCEL, BN_CLICKED }) != g_notes.end();
    }
    EXPECT_TRUE(cancelled);
}

// Posts and timers go on while a box is up; idle processing does not.
LRESULT BoxWatcher(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 5) {
        g_log.push_back("post");
        // The timer is set for 200 ms and the test clock moves only here, by 300. The timer
        // therefore falls due after the post has been handled, which fixes the order in the log.
        ktw::AdvanceTestClock(300);
        return 0;
    }
    if (msg == WM_TIMER) {
        // The timer would repeat; stopping it first keeps "timer" to one entry.
        KillTimer(hwnd, wParam);
        g_log.push_back("timer");
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // The active modal widget may not be the message box, so the visible boxes are
            // searched as well.
            for (QWidget* w : QApplication::allWidgets()) {
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
                    box = b;
                }
            }
        }
        if (box) {
            QDir().mkpath(KTW_BINARY_DIR "/qt-png");
            box->grab().save(KTW_BINARY_DIR "/qt-png/message-box.png");
            g_log.push_back("box " + box->text().toStdString());
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == "No") {
                    // This click ends the box and makes MessageBox return IDNO.
                    QTest::mouseClick(b, Qt::LeftButton);
                }
            }
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Input, PostsAndTimersRunWhileABoxIsOpen)
{
    HWND w = ktwtest::CreateClassWindow({ .className = "KtwBoxWatcher", .proc = BoxWatcher, .width = 1, .height = 1 });
    int idle = 0;
    ktw::SetIdleHandler([&](LONG) {
        ++idle;
        return FALSE;
    });
    // Both the post and the timer are set up before MessageBox, which does not return until the
    // box is answered; only its modal loop can deliver them.
    PostMessage(w, WM_USER + 5, 0, 0);
    SetTimer(w, 1, 200, nullptr);
    int answer = MessageBox(dlg, "Save changes to Router 1?", "K490MF", MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(g_log, (std::vector<std::string> { "post", "timer", "box Save changes to Router 1?" }));
    // The handler counts its calls, so a single idle pass during the box would show here.
    EXPECT_EQ(idle, 0);
}

TEST_F(Input, FileDialogAnswersADosPath)
{
    QDir().mkpath(KTW_BINARY_DIR "/qt-files");
    QFile f(KTW_BINARY_DIR "/qt-files/USERS.UL4");
    // The file has to exist, because the dialog is opened with OFN_FILEMUSTEXIST.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The lambda captures nothing, so it converts to a plain window procedure; it finds the dialog
    // by searching the application's widgets.
    WNDPROC watcher = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 6) {
            for (QWidget* w : QApplication::allWidgets()) {
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                    d->grab().save(KTW_BINARY_DIR "/qt-png/file-dialog.png");
                    d->selectFile(KTW_BINARY_DIR "/qt-files/USERS.UL4");
                    // accept is protected in QFileDialog but public in QDialog. The call is
                    // virtual, so the file dialog's own version still runs.
                    static_cast<QDialog*>(d)->accept();
                }
            }
            return 0;
        }
        return DefWindowProc(h, m, wp, lp);
    };
    HWND w = ktwtest::CreateClassWindow({ .className = "KtwFileWatcher", .proc = watcher, .width = 1, .height = 1 });
    PostMessage(w, WM_USER + 6, 0, 0); // seen by the dialog's modal loop
    // An empty first byte means that no file name is proposed; the answer is written into the same
    // buffer.
    char file[260] = {};
    OPENFILENAME ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dlg;
    // Pairs of description and pattern, separated by nulls. The literal's own terminator after the
    // last \0 gives the double null that ends the list.
    ofn.lpstrFilter = "User Lists (*.UL4)\0*.UL4\0All Files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = "UL4";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    // The answer is turned back into a host path to be compared with the file chosen.
    EXPECT_EQ(ktw::HostPath(file), KTW_BINARY_DIR "/qt-files/USERS.UL4");
    EXPECT_EQ(std::string(file).find('/'), std::string::npos); // a DOS path
}

// Files dragged from the desktop onto a window that accepts them: host paths become DOS
// paths in WM_DROPFILES, handled in the loop.
TEST_F(Input, FilesDroppedOnAWindowThatAcceptsThemArriveAsDropFiles)
{
    // The drop aims at a child control; with no accepting window it is refused and DropFiles
    // answers false.
    EXPECT_FALSE(ktw::DropFiles(GetDlgItem(dlg, 10), { "\\tmp\\a.ul4" })); // nobody accepts files yet
    DragAcceptFiles(dlg, TRUE);
    QWidget* top = ktw::qt::WidgetOf(dlg);
    // DragAcceptFiles on the core's window must also switch on the widget's acceptDrops, or Qt
    // would not deliver drags to it.
    EXPECT_TRUE(top->acceptDrops());
    // The events hold only a pointer to this, so it has to outlive both of them.
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile("/tmp/a.ul4"), QUrl::fromLocalFile("/tmp/b.cn2") });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(top, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(top, &drop);
    EXPECT_TRUE(g_log.empty()); // nothing ran inside Qt's handler
    Drain();
    ASSERT_EQ(g_log.size(), 2u);
    // substr(5) skips the "drop " that RecordingDialog puts before the path. The files come in the
    // order of the URLs.
    EXPECT_EQ(ktw::HostPath(g_log[0].substr(5)), "/tmp/a.ul4");
    EXPECT_EQ(ktw::HostPath(g_log[1].substr(5)), "/tmp/b.cn2");
    EXPECT_EQ(ktw::LiveDropCount(), 0u); // DragFinish released it
}

} // namespace
