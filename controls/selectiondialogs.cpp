// The selection dialogs: filling, the OK button's state and reading the choice.
#include "controls/selectiondialogs.h"

#include <algorithm>

namespace {

// Runs a modal list and keeps the choice in members, so that it can be read after the window is
// gone. OnInitDialog binds the controls, sets the texts, has the subclass fill the list and then
// sets the OK button's state; a change of selection sets it again, and a double-click goes the
// same way as OK. OnOK copies the choice out of the list before the base class ends the dialog.
// The multiple form adds parallel lists of indices and texts.
constexpr int IDC_SELECTION_PROMPT = 2679;
constexpr int IDC_SELECTION_LIST = 2680;
constexpr int IDC_MULTI_PROMPT = 4007;
constexpr int IDC_MULTI_LIST = 4008;

CString LoadText(UINT id)
{
    CString text;
    if (id != 0) {
        text.LoadString(id);
    }
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CSelectionListDialog, CDialog)
    ON_LBN_SELCHANGE(IDC_SELECTION_LIST, UpdateOKButton)
    ON_LBN_DBLCLK(IDC_SELECTION_LIST, OnListDoubleClick)
    ON_LBN_SELCHANGE(IDC_MULTI_LIST, UpdateOKButton)
    ON_LBN_DBLCLK(IDC_MULTI_LIST, OnListDoubleClick)
END_MESSAGE_MAP()

CSelectionListDialog::CSelectionListDialog(LPCSTR caption, LPCSTR prompt, CWnd* parent, UINT templateId)
    : CDialog(templateId, parent), m_Caption(caption), m_PromptText(prompt), m_TemplateId(templateId)
{
}

CSelectionListDialog::CSelectionListDialog(UINT captionId, UINT promptId, CWnd* parent, UINT templateId)
    : CDialog(templateId, parent), m_Caption(LoadText(captionId)), m_PromptText(LoadText(promptId)), m_TemplateId(templateId)
{
}

// A template other than IDD_MULTI_SELECTION_LIST must use 2679 and 2680 for its prompt and list.
// The message map covers the lists of both forms.
int CSelectionListDialog::PromptId() const
{
    return m_TemplateId == IDD_MULTI_SELECTION_LIST ? IDC_MULTI_PROMPT : IDC_SELECTION_PROMPT;
}

int CSelectionListDialog::ListId() const
{
    return m_TemplateId == IDD_MULTI_SELECTION_LIST ? IDC_MULTI_LIST : IDC_SELECTION_LIST;
}

void CSelectionListDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, PromptId(), m_Prompt);
    DDX_Control(dx, ListId(), m_List);
}

BOOL CSelectionListDialog::OnInitDialog()
{
    // A second DoModal of the same object: the controls bound last time have gone.
    for (CWnd* control : { static_cast<CWnd*>(&m_Prompt), static_cast<CWnd*>(&m_List) }) {
        if (control->m_hWnd && !::IsWindow(control->m_hWnd)) {
            control->Detach();
        }
    }
    BOOL result = CDialog::OnInitDialog();
    SetCaption(m_Caption);
    SetPrompt(m_PromptText);
    FillListBox();
    UpdateOKButton();
    return result;
}

void CSelectionListDialog::FillListBox()
{
    TRACE("Subclass of CSelectionListDialog must override FillListBox");
    ASSERT(FALSE);
}

void CSelectionListDialog::UpdateOKButton()
{
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(m_List.GetCount() > 0 && m_List.GetCurSel() != LB_ERR);
    }
}

void CSelectionListDialog::OnOK()
{
    if (m_List.GetCount() > 0) {
        // Without a selection the index becomes LB_ERR (-1) and the text keeps its earlier value,
        // so test the index before using the text.
        m_SelectedIndex = m_List.GetCurSel();
        if (m_SelectedIndex != LB_ERR) {
            m_List.GetText(m_SelectedIndex, m_SelectedText);
        }
    }
    CDialog::OnOK();
}

void CSelectionListDialog::SetCaption(LPCSTR text)
{
    m_Caption = text;
    SetWindowText(text);
}

void CSelectionListDialog::SetPrompt(LPCSTR text)
{
    m_PromptText = text;
    if (m_Prompt.GetSafeHwnd()) {
        m_Prompt.SetWindowText(text);
    }
}

// Unlike the caption and prompt, this text is not stored, so set it again in each DoModal run, for
// instance from FillListBox.
void CSelectionListDialog::SetOKText(LPCSTR text)
{
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->SetWindowText(text);
    }
}

int CMultiSelectionListDialog::GetSelIndices(int* indices, int n) const
{
    if (!indices) {
        return 0;
    }
    // With 5 entries chosen and n = 3, three are copied. A negative n gives a negative minimum,
    // which the max below turns into 0.
    int copied = std::min(n, GetSelCount());
    std::copy_n(m_SelIndices.begin(), std::max(copied, 0), indices);
    return std::max(copied, 0);
}

void CMultiSelectionListDialog::OnOK()
{
    int count = m_List.GetSelCount();
    if (count == LB_ERR) {
        TRACE("CMultiSelectionListDialog::OnOK - List box does not support multiple selection.\n");
        ASSERT(FALSE);
        count = 0;
    }
    m_SelIndices.clear();
    m_SelTexts.clear();
    if (count > 0) {
        m_SelIndices.resize(static_cast<std::size_t>(count));
        // LB_GETSELITEMS writes into a buffer already sized to the count and answers how many it
        // wrote. The vector is then cut to that number, and an error (-1) leaves it empty.
        int got = static_cast<int>(
            m_List.SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(m_SelIndices.data())));
        m_SelIndices.resize(static_cast<std::size_t>(std::max(got, 0)));
        for (int index : m_SelIndices) {
            CString text;
            m_List.GetText(index, text);
            m_SelTexts.push_back(text);
        }
    }
    CSelectionListDialog::OnOK();
}
