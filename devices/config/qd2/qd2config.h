// The second-generation configuration: its document (a K490-001 or K490-002 router's
// configuration, or a ".cn1" or ".cn2" file), the paged configuration frame and its
// General page.
#pragma once
#include "controls/nofiledoc.h"
#include "platform/ui/framework/framework.h"

// Neither reads nor writes its ".cn1" or ".cn2" file yet (see CNoFileDocument).
class CQD2ConfigDocument : public CNoFileDocument {
    DECLARE_DYNCREATE(CQD2ConfigDocument)
public:
    CQD2ConfigDocument() = default;
};

class CQD2ConfigFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CQD2ConfigFrame)
public:
    CQD2ConfigFrame() = default;
};

class CQD2GeneralView : public CView {
    DECLARE_DYNCREATE(CQD2GeneralView)
public:
    CQD2GeneralView() = default;
};
