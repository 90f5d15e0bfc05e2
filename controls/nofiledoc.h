// A document of a kind whose file this console cannot read or write: opening such a file is
// refused with a message and opens nothing, and no save writes one, so that a user's file is
// never replaced by an empty one. The configuration and user-list documents stand on it
// until they read and write their files.
#pragma once
#include "platform/ui/framework/framework.h"

constexpr UINT IDP_FILE_NOT_READ = 165;    // "%1 cannot be opened: ... %2 files."
constexpr UINT IDP_FILE_NOT_WRITTEN = 166; // "%1 cannot be saved: ... %2 files."

class CNoFileDocument : public CDocument {
    DECLARE_DYNAMIC(CNoFileDocument)
public:
    BOOL OnOpenDocument(LPCSTR path) override;
    BOOL OnSaveDocument(LPCSTR path) override;
    // Save, Save As and the save on closing: refused before a file name is asked.
    BOOL DoSave(LPCSTR path, BOOL replace = TRUE) override;

private:
    // The message naming the file (or the document) and the document kind.
    void Refuse(UINT id, LPCSTR name) const;
};
