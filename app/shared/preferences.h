// The preferences document: the device filtering types (AppleTalk NBP type names offered by
// the device filter dialog), kept as the keys of one INI section of the console's INI file.
// Its window is app/preferenceswindow.h.
#pragma once
#include "app/shared/ids.h"
#include "app/shared/lists.h"
#include "platform/ui/framework/framework.h"

// A type name is at most this long.
constexpr int kMaxDeviceTypeLength = 32;

class CPreferencesDocument : public CDocument {
    DECLARE_DYNCREATE(CPreferencesDocument)
    DECLARE_MESSAGE_MAP()
public:
    CPreferencesDocument();
    ~CPreferencesDocument() override;

    BOOL OnOpenDocument(LPCSTR path) override;
    // Keeps the path without adding it to the recent files.
    void SetPathName(LPCSTR path, BOOL addToMRU = TRUE) override;

    // Reads the section's keys of the file into the list; FALSE without a path.
    BOOL ReadDeviceTypes(LPCSTR path);
    // The document's own list, or a new owning clone that the caller deletes.
    CList* GetDeviceTypes(BOOL clone);
    // Keeps a clone of the list and writes the section at once; FALSE before a first read.
    BOOL SetDeviceTypes(const CList* list);
    // Rewrites the section from the list; FALSE without a path or when a write fails.
    BOOL WriteDeviceTypes();

protected:
    void OnUpdateFileSave(CCmdUI* cmdUI);

private:
    CList* m_DeviceTypes = nullptr;
};
