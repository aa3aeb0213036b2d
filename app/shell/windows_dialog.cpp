/*
 * Lists the open picture windows by name and activates, saves or closes the chosen ones. The
 * dialog works on its own copy of the records; a list entry holds its record's number as item
 * data, and RecordOfEntry leads from a list position back to the record. A document can be gone
 * while its record is still in the copy, so saving and closing first ask isOpenDocument. Activate
 * just stores the chosen name and number and ends the dialog, which itself brings no window
 * forward.
 */
#include "app/shell/windows_dialog.h"

#include "app/docview/child_frame.h"
#include "app/docview/tessaly_doc.h"

#include <algorithm>

namespace {

CDocument *activeDocument()
{
    CWinApp *app = AfxGetApp();
    auto *frame = app != nullptr ? dynamic_cast<CMDIFrameWnd *>(app->m_pMainWnd) : nullptr;
    CMDIChildWnd *child = frame != nullptr ? frame->MDIGetActive() : nullptr;
    return child != nullptr ? child->GetActiveDocument() : nullptr;
}

// Whether the document is still one of the application's.
bool isOpenDocument(CDocument *doc)
{
    // Compares addresses without reading through doc, so a pointer left over from a closed
    // document can be asked about.
    CWinApp *app = AfxGetApp();
    if (app == nullptr || doc == nullptr)
        return false;
    for (const auto &docTemplate : app->DocManager().Templates()) {
        const auto &docs = docTemplate->Documents();
        if (std::find(docs.begin(), docs.end(), doc) != docs.end())
            return true;
    }
    return false;
}

} // namespace

// ---- CWindowRecord

CWindowRecord::CWindowRecord(CDocument *pDocument, const std::string &name, int number)
{
    Set(pDocument, name, number);
}

CWindowRecord::~CWindowRecord()
{
    m_pDocument = nullptr;
    m_strName.clear();
    m_nNumber = 0;
}

void CWindowRecord::Set(CDocument *pDocument, const std::string &name, int number)
{
    m_pDocument = pDocument;
    m_strName.clear();
    m_strName += name;
    m_nNumber = number;
}

// ---- CWindowsDialog

BEGIN_MESSAGE_MAP(CWindowsDialog, CDialog)
    ON_BN_CLICKED(CWindowsDialog::IDC_CLOSE_WINDOWS, OnCloseWindows)
    ON_BN_CLICKED(CWindowsDialog::IDC_SAVE, OnSave)
    ON_LBN_SELCHANGE(CWindowsDialog::IDC_WINDOW_LIST, OnSelchangeList)
    ON_LBN_DBLCLK(CWindowsDialog::IDC_WINDOW_LIST, OnDblclkList)
END_MESSAGE_MAP()

CWindowsDialog::CWindowsDialog(CMenu *pDocuments, int number, const WINDOW_RECORDS &records, CWnd *pParent)
    : CDialog(IDD, pParent), m_pDocuments(pDocuments), m_nNumber(number), m_records(records)
{
}

void CWindowsDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_WINDOW_LIST, m_list);
}

// bActivate governs the OK button; bOthers governs Save and Close Window(s) together.
void CWindowsDialog::EnableActions(BOOL bActivate, BOOL bOthers)
{
    if (CWnd *item = GetDlgItem(IDOK); item != nullptr)
        item->EnableWindow(bActivate);
    for (int id : {IDC_SAVE, IDC_CLOSE_WINDOWS})
        if (CWnd *item = GetDlgItem(id); item != nullptr)
            item->EnableWindow(bOthers);
}

BOOL CWindowsDialog::OnInitDialog()
{
    // The base call runs the data exchange that attaches m_list, so it must come before the list
    // is used.
    CDialog::OnInitDialog();
    const BOOL any = m_records.empty() ? FALSE : TRUE;
    EnableActions(any, any);
    if (!any)
        return TRUE;
    CDocument *active = activeDocument();
    m_list.ResetContent();
    // Sorted by byte value: upper-case names before lower-case ones.
    for (const CWindowRecord &record : m_records) {
        // Without a greater entry the name goes to the end. The strict comparison puts equal names
        // in record order: "Zoo" goes before "apple" because 'Z' (90) is less than 'a' (97), while
        // a second "Zoo" lands after the first.
        int at = m_list.GetCount();
        for (int i = 0; i < m_list.GetCount(); ++i) {
            std::string text;
            m_list.GetText(i, text);
            if (text.compare(record.m_strName) > 0) {
                at = i;
                break;
            }
        }
        at = m_list.InsertString(at, record.m_strName.c_str());
        m_list.SetItemData(at, DWORD_PTR(record.m_nNumber));
    }
    // The active window's own entry, not every window of its name.
    for (int i = 0; i < m_list.GetCount(); ++i) {
        const CWindowRecord *record = RecordOfEntry(i);
        m_list.SetSel(i, record != nullptr && active != nullptr && record->m_pDocument == active);
    }
    return TRUE;
}

// The pointer leads into m_records, which stays unchanged after construction; null when no record
// has the entry's number.
const CWindowRecord *CWindowsDialog::RecordOfEntry(int index) const
{
    const int number = int(m_list.GetItemData(index));
    for (const CWindowRecord &record : m_records)
        if (record.m_nNumber == number)
            return &record;
    return nullptr;
}

std::vector<int> CWindowsDialog::SelectedEntries() const
{
    const int count = m_list.GetSelCount();
    if (count <= 0)
        return {};
    std::vector<int> selected(std::size_t(count), 0);
    // Shrinks to the number of items really delivered; the max turns a negative error return into
    // an empty list instead of a huge size.
    selected.resize(std::size_t(std::max(0, m_list.GetSelItems(count, selected.data()))));
    std::sort(selected.begin(), selected.end());
    return selected;
}

void CWindowsDialog::OnSelchangeList()
{
    const int count = m_list.GetSelCount();
    if (count < 0)
        return;
    // Activate takes at most one entry, the others at least one: none selected gives (true,
    // false), one gives (true, true), three give (false, true). With none selected, OnOK falls
    // back on the list's current item.
    EnableActions(count < 2, count > 0);
}

void CWindowsDialog::OnDblclkList() { OnOK(); }

void CWindowsDialog::OnOK()
{
    const std::vector<int> selected = SelectedEntries();
    const int index = selected.size() == 1 ? selected.front() : m_list.GetCurSel();
    // An index outside the list still ends the dialog with IDOK, but leaves m_nChosenNumber at -1
    // unless it was set before.
    if (index >= 0 && index < m_list.GetCount()) {
        m_list.GetText(index, m_strChosen);
        const CWindowRecord *record = RecordOfEntry(index);
        m_nChosenNumber = record != nullptr ? record->m_nNumber : -1;
    }
    EndDialog(IDOK);
}

void CWindowsDialog::OnSave()
{
    std::vector<int> selected = SelectedEntries();
    std::reverse(selected.begin(), selected.end());
    for (int index : selected)
        if (const CWindowRecord *record = RecordOfEntry(index); record != nullptr && isOpenDocument(record->m_pDocument))
            SaveDocument(record->m_pDocument);
}

void CWindowsDialog::OnCloseWindows()
{
    // The entries and their windows are taken first: closing a window
    // takes its record out of the frame's lists.
    struct CHOSEN {
        int index;
        CDocument *document;
    };
    std::vector<CHOSEN> chosen;
    std::vector<int> selected = SelectedEntries();
    // Highest index first, so that deleting an entry does not shift those still to be deleted.
    // With 1 and 3 selected, deleting 1 first would move entry 3 to 2.
    std::reverse(selected.begin(), selected.end());
    for (int index : selected) {
        const CWindowRecord *record = RecordOfEntry(index);
        chosen.push_back({index, record != nullptr ? record->m_pDocument : nullptr});
    }
    int last = -1;
    for (const CHOSEN &c : chosen) {
        // Asked anew before each close, since an earlier close may have taken this document too.
        // An entry whose document is gone still leaves the list.
        if (isOpenDocument(c.document))
            CloseDocumentWindow(c.document);
        m_list.DeleteString(UINT(c.index));
        last = c.index;
    }
    // The deletions ran downwards, so last is the lowest deleted index, and the entry that moved
    // up into it is selected. Of five entries, deleting 1 and 3 selects 1; deleting 3 and 4 leaves
    // three, so the final one, 2, is selected.
    const int left = m_list.GetCount();
    if (last >= 0 && last < left)
        m_list.SetSel(last, TRUE);
    else if (left > 0)
        m_list.SetSel(left - 1, TRUE);
    EnableActions(left > 0, left > 0);
}

void CWindowsDialog::SaveDocument(CDocument *pDocument)
{
    // Documents of another class are passed over without a message.
    if (auto *doc = dynamic_cast<CTessalyDoc *>(pDocument); doc != nullptr)
        doc->OnFileSave();
}

void CWindowsDialog::CloseDocumentWindow(CDocument *pDocument)
{
    // front() on an empty list of views is undefined, so a document without views is left alone.
    if (pDocument->Views().empty())
        return;
    CFrameWnd *frame = pDocument->Views().front()->GetParentFrame();
    if (auto *child = dynamic_cast<CChildFrame *>(frame); child != nullptr)
        child->CloseFrame();
    else if (frame != nullptr)
        frame->SendMessage(WM_CLOSE);
}
