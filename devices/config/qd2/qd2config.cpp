// The second-generation configuration document, frame and General page.
#include "devices/config/qd2/qd2config.h"

IMPLEMENT_DYNCREATE(CQD2ConfigDocument, CNoFileDocument)
IMPLEMENT_DYNCREATE(CQD2ConfigFrame, CMDIChildWnd)
IMPLEMENT_DYNCREATE(CQD2GeneralView, CView)
