// Run-time class records, the table of dynamic classes, traces and assertions.
#include "platform/ui/framework/object.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Keeps the table of class records behind lookup by name and dynamic creation, together with the
// trace log and the assertion count. AFX_CLASSINIT objects add their records during static
// initialisation; the table is a local static, so it is built on first use whichever source file
// is initialised first. Creation by name finds the record and then calls its factory.
std::vector<CRuntimeClass*>& Classes()
{
    static std::vector<CRuntimeClass*> classes;
    return classes;
}
std::vector<std::string> g_traces;
int g_assertions = 0;
} // namespace

CRuntimeClass CObject::classCObject = { "CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr };
static AFX_CLASSINIT _init_CObject(&CObject::classCObject);

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* cls) { Classes().push_back(cls); }

CObject* CRuntimeClass::CreateObject() const
{
    if (!m_pfnCreateObject) {
        TRACE("Error: Trying to create object which is not DECLARE_DYNCREATE: %s\n", m_lpszClassName);
        return nullptr;
    }
    return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // A class counts as derived from itself. The climb ends at CObject, whose record has no base
    // function; a null base gives FALSE.
    for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr) {
        if (c == base) {
            return TRUE;
        }
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR name)
{
    if (!name) {
        return nullptr;
    }
    for (CRuntimeClass* c : Classes()) {
        if (std::strcmp(c->m_lpszClassName, name) == 0) {
            return c;
        }
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR name)
{
    CRuntimeClass* c = FromName(name);
    return c ? c->CreateObject() : nullptr;
}

void AfxTrace(LPCSTR format, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut to fit the buffer.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // The log keeps the latest 1000 entries: the next one pushes out the oldest.
    if (g_traces.size() >= 1000) {
        g_traces.erase(g_traces.begin());
    }
    g_traces.emplace_back(buf);
    if (std::getenv("KTW_TRACE")) {
        std::fputs(buf, stderr);
    }
}

void AfxAssertFailed(LPCSTR file, int line)
{
    ++g_assertions;
    AfxTrace("Assertion failed: %s, line %d\n", file, line);
}

namespace ktw {
const std::vector<std::string>& TraceLog() { return g_traces; }
void ClearTraceLog() { g_traces.clear(); }
int AssertionCount() { return g_assertions; }
} // namespace ktw
