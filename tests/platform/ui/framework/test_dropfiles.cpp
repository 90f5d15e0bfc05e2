// Files dropped on a frame that accepts them open as documents, each by its extension.
#include "console.h"
#include "platform/ui/core/dropfiles.h"
#include "platform/win/dospath.h"
#include "tests/platform/win/tempdir.h"

#include <fstream>

using namespace mini;

namespace {

// Drops two files on the main frame before and after it accepts drops, and checks that only the
// second drop opens documents. DispatchWaiting empties the message queue without blocking, so the
// drop has been handled before the results are read.
void DispatchWaiting()
{
    MSG m;
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::DispatchMessage(&m);
    }
}

TEST_F(Console, DroppedFilesOpenOnlyWhereTheFrameAcceptsThem)
{
    ktwtest::TempConfig dir;
    {
        CMiniDoc* doc = NewMini();
        doc->number = 42;
        ASSERT_TRUE(doc->OnSaveDocument(dir.File("a.mnd").c_str()));
        doc->OnCloseDocument();
    }
    std::ofstream(dir.File("b.oth")) << "x";
    std::vector<std::string> files { ktw::DosPathFromHost(dir.File("a.mnd")), ktw::DosPathFromHost(dir.File("b.oth")) };
    EXPECT_FALSE(ktw::DropFiles(Main()->m_hWnd, files));

    Main()->DragAcceptFiles();
    ASSERT_TRUE(ktw::DropFiles(Main()->m_hWnd, files));
    DispatchWaiting();
    std::vector<std::string> kinds;
    for (CMDIChildWnd* c : Main()->MDIChildren()) {
        kinds.push_back(c->GetActiveDocument()->GetRuntimeClass()->m_lpszClassName);
    }
    // Sorted so that the order of the child windows does not matter.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string> { "CMiniDoc", "COtherDoc" }));
    // Handling the drop must also release its handle.
    EXPECT_EQ(ktw::LiveDropCount(), 0u);
}

} // namespace
