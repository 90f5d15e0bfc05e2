// The shared selection dialogs: a modal list from which one entry (or, in the multiple
// form, several) is chosen; subclasses fill the list.
#pragma once
#include "platform/ui/framework/framework.h"

#include <vector>

constexpr UINT IDD_SELECTION_LIST = 2071;
constexpr UINT IDD_MULTI_SELECTION_LIST = 4006;

class CSelectionListDialog : public CDialog {
public:
    // A string id of 0 leaves that text empty.
    CSelectionListDialog(LPCSTR caption, LPCSTR prompt, CWnd* parent, UINT templateId = IDD_SELECTION_LIST);
    CSelectionListDialog(UINT captionId, UINT promptId, CWnd* parent, UINT templateId = IDD_SELECTION_LIST);

    virtual void FillListBox();
    void UpdateOKButton();
    int GetSelectedIndex() const { return m_SelectedIndex; }
    CString GetSelectedText() const { return m_SelectedText; }
    void SetCaption(LPCSTR text);
    void SetPrompt(LPCSTR text);
    void SetOKText(LPCSTR text);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnListDoubleClick() { OnOK(); }

    CStatic m_Prompt;
    CListBox m_List;
    CString m_Caption;
    CString m_PromptText;
    CString m_SelectedText;
    int m_SelectedIndex = -1;

private:
    int PromptId() const;
    int ListId() const;
    UINT m_TemplateId;

    DECLARE_MESSAGE_MAP()
};

class CMultiSelectionListDialog : public CSelectionListDialog {
public:
    CMultiSelectionListDialog(LPCSTR caption, LPCSTR prompt, CWnd* parent, UINT templateId = IDD_MULTI_SELECTION_LIST)
        : CSelectionListDialog(caption, prompt, parent, templateId)
    {
    }
    CMultiSelectionListDialog(UINT captionId, UINT promptId, CWnd* parent, UINT templateId = IDD_MULTI_SELECTION_LIST)
        : CSelectionListDialog(captionId, promptId, parent, templateId)
    {
    }

    int GetSelCount() const { return static_cast<int>(m_SelIndices.size()); }
    // Copies at most n indices and answers how many; 0 for a NULL array.
    int GetSelIndices(int* indices, int n) const;
    // The chosen texts, one per index; NULL before a choice. Valid while the dialog lives.
    const CString* GetSelTexts() const { return m_SelTexts.empty() ? nullptr : m_SelTexts.data(); }

protected:
    void OnOK() override;

private:
    std::vector<int> m_SelIndices;
    std::vector<CString> m_SelTexts;
};
