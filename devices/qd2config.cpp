// The second-generation configuration document, frame and General page.
#include "devices/qd2config.h"

IMPLEMENT_DYNCREATE(CQD2ConfigDocument, CNoFileDocument)
IMPLEMENT_DYNCREATE(CQD2ConfigFrame, CMDIChildWnd)
IMPLEMENT_DYNCREATE(CQD2GeneralView, CView)
