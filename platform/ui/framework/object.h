// The root of the framework's classes: run-time class records (by name, dynamic creation,
// IsKindOf), TRACE and ASSERT.
#pragma once
#include "platform/ui/core/user.h"

#include <cstdio>
#include <string>
#include <vector>

class CObject;
class CArchive;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)(); // null: no dynamic creation
    CRuntimeClass* (*m_pfnGetBaseClass)();

    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    // Classes declared dynamic, found by name (exact, as the program spells them).
    static CRuntimeClass* FromName(LPCSTR name);
    static CObject* CreateObject(LPCSTR name);
};

// Adds a class to the table that FromName searches (at static initialisation).
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* cls);
};

class CObject {
public:
    virtual ~CObject() = default;
    static CRuntimeClass classCObject;
    static CRuntimeClass* _GetBaseClass() { return nullptr; }
    virtual CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    virtual void Serialize(CArchive&) {}

protected:
    CObject() = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

#define DECLARE_DYNAMIC(name)                                           \
public:                                                                 \
    static CRuntimeClass class##name;                                   \
    CRuntimeClass* GetRuntimeClass() const override { return &class##name; }

#define DECLARE_DYNCREATE(name) \
    DECLARE_DYNAMIC(name)       \
    static CObject* CreateObject();

#define AFX_IMPLEMENT_CLASS(name, base, create)                                                         \
    CRuntimeClass name::class##name = { #name, static_cast<int>(sizeof(name)), create,                   \
                                        [] { return RUNTIME_CLASS(base); } };                           \
    static AFX_CLASSINIT _init_##name(&name::class##name);

#define IMPLEMENT_DYNAMIC(name, base) AFX_IMPLEMENT_CLASS(name, base, nullptr)
#define IMPLEMENT_DYNCREATE(name, base)                          \
    CObject* name::CreateObject() { return new name; }           \
    AFX_IMPLEMENT_CLASS(name, base, name::CreateObject)

// Debug output: one line to stderr when KTW_TRACE is set; traces are kept for tests.
void AfxTrace(LPCSTR format, ...) __attribute__((format(printf, 1, 2)));
#define TRACE AfxTrace
#define TRACE0(text) AfxTrace("%s", text)
namespace ktw {
const std::vector<std::string>& TraceLog();
void ClearTraceLog();
} // namespace ktw

// Assertions are reported (trace and a count a test can read) and the program goes on, as a
// release build would; the code after each one copes with the case.
void AfxAssertFailed(LPCSTR file, int line);
#define ASSERT(cond) ((cond) ? (void)0 : AfxAssertFailed(__FILE__, __LINE__))
#define VERIFY(cond) ASSERT(cond)
#define ASSERT_VALID(p) ASSERT((p) != nullptr)
namespace ktw {
int AssertionCount();
} // namespace ktw
