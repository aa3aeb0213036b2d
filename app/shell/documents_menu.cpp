/*
 * Keeps two lists of window records and translates between them and the Documents popup: documents
 * become numbered items, and a chosen command or dialog answer becomes a document again. The
 * records hold bare document pointers that can outlive their documents, so a pointer is compared
 * with the templates' current documents before a lookup returns it. Whatever reorders the recent
 * list ends in Renumber, because a record's number must match its place. UpdatePopup drops closed
 * documents, refills empty lists and only then writes the items, and the command lookups rely on
 * the popup having that shape.
 */
#include "app/shell/documents_menu.h"

#include "app/afx/afx_menu.h"
#include "app/afx/afx_wnd.h"
#include "app/docview/tessaly_doc.h"
#include "resources/string_table.h"

#include <algorithm>

namespace {

constexpr int32_t WINDOWS_ITEM_TEXT = 5083;

// Built afresh on each call, so the answer reflects the templates at that moment. Without an
// application object it is empty, and every record then counts as closed.
std::vector<CDocument *> openDocuments()
{
    std::vector<CDocument *> docs;
    if (CWinApp *app = AfxGetApp(); app != nullptr)
        for (const auto &docTemplate : app->DocManager().Templates())
            for (CDocument *doc : docTemplate->Documents())
                docs.push_back(doc);
    return docs;
}

// Compares addresses only and never follows doc, so it can be asked about a pointer whose document
// has already been deleted.
bool isOpen(CDocument *doc)
{
    const std::vector<CDocument *> docs = openDocuments();
    return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

} // namespace

std::string CDocumentsMenu::NameOf(CDocument *pDoc)
{
    if (pDoc == nullptr)
        return {};
    if (auto *picture = dynamic_cast<CTessalyDoc *>(pDoc); picture != nullptr) {
        std::string name = picture->GetDisplayName();
        if (!name.empty())
            return name;
    }
    return pDoc->GetTitle();
}

// Each entry's command follows its place, so that the item at a place
// always shows the entry at that place.
void CDocumentsMenu::Renumber()
{
    UINT id = ID_FIRST;
    for (auto &entry : m_recent)
        entry->m_nNumber = int(id++);
}

// bNew concerns the open list alone. A document already in the recent list keeps its place, name
// and number here; moving it to the head is the work of NoteDocumentActivated.
void CDocumentsMenu::AddRecentDocument(CDocument *pDoc, BOOL bNew)
{
    if (pDoc == nullptr)
        return;
    const std::string name = NameOf(pDoc);
    if (bNew && std::none_of(m_open.begin(), m_open.end(), [&](const auto &entry) {
            return entry->m_pDocument == pDoc && entry->m_strName == name;
        }))
        m_open.push_front(std::make_unique<CWindowRecord>(pDoc, name, m_nextNumber++));
    if (std::any_of(m_recent.begin(), m_recent.end(), [&](const auto &entry) { return entry->m_pDocument == pDoc; }))
        return;
    std::unique_ptr<CWindowRecord> entry;
    // At ten entries the record at the back, the least recently activated, is taken over for the
    // new document, so the list does not grow past MAX_RECENT.
    if (m_recent.size() >= MAX_RECENT) {
        entry = std::move(m_recent.back());
        m_recent.pop_back();
        entry->Set(pDoc, name, int(ID_FIRST));
    } else {
        entry = std::make_unique<CWindowRecord>(pDoc, name, int(ID_FIRST));
    }
    m_recent.push_front(std::move(entry));
    // Until this runs the new head and the old one both carry 33805; afterwards the old head has
    // 33806 and the rest follow.
    Renumber();
}

// An empty recent list is left empty: the next UpdatePopup fills it from the open list.
void CDocumentsMenu::NoteDocumentActivated(CDocument *pDoc)
{
    if (pDoc == nullptr || m_recent.empty())
        return;
    const std::string name = NameOf(pDoc);
    // The document's own entry first; an entry of its name only when the
    // document has none (two windows of one name stay apart).
    auto found = std::find_if(m_recent.begin(), m_recent.end(),
                              [&](const auto &entry) { return entry->m_pDocument == pDoc; });
    // A record of the same name is taken over only if its own document is closed, as when a
    // picture was closed and opened again under that name.
    if (found == m_recent.end())
        found = std::find_if(m_recent.begin(), m_recent.end(), [&](const auto &entry) {
            return entry->m_strName == name && !isOpen(entry->m_pDocument);
        });
    if (found != m_recent.end()) {
        // The renaming must come before the record is moved out: UpdateDocumentEntryName follows
        // every pointer in the recent list and would meet a null one afterwards.
        if ((*found)->m_pDocument == pDoc)
            UpdateDocumentEntryName(pDoc, name);
        std::unique_ptr<CWindowRecord> entry = std::move(*found);
        m_recent.erase(found);
        entry->Set(pDoc, name, int(ID_FIRST));
        m_recent.push_front(std::move(entry));
        Renumber();
        return;
    }
    if (std::none_of(m_open.begin(), m_open.end(), [&](const auto &entry) { return entry->m_pDocument == pDoc; }))
        return;
    AddRecentDocument(pDoc, FALSE);
}

void CDocumentsMenu::RemoveDocumentEntries(const std::string &name)
{
    const bool wasFull = m_recent.size() >= MAX_RECENT;
    if (auto open = std::find_if(m_open.begin(), m_open.end(), [&](const auto &entry) { return entry->m_strName == name; });
        open != m_open.end())
        m_open.erase(open);
    std::erase_if(m_recent, [&](const auto &entry) { return entry->m_strName == name; });
    // A full list stays full while documents it does not show are open.
    if (wasFull && m_recent.size() < MAX_RECENT)
        for (const auto &open : m_open)
            if (std::none_of(m_recent.begin(), m_recent.end(),
                             [&](const auto &entry) { return entry->m_pDocument == open->m_pDocument; })) {
                // The open list runs newest first, so the newest document not yet shown fills the
                // gap. The number 0 is a placeholder that Renumber replaces.
                m_recent.push_back(std::make_unique<CWindowRecord>(open->m_pDocument, open->m_strName, 0));
                break;
            }
    Renumber();
}

// Hands each record its own number back, so a rename changes neither the menu command nor the
// number the Windows dialog answers with.
void CDocumentsMenu::UpdateDocumentEntryName(CDocument *pDoc, const std::string &name)
{
    for (auto *list : {&m_open, &m_recent})
        for (auto &entry : *list)
            if (entry->m_pDocument == pDoc)
                entry->Set(pDoc, name, entry->m_nNumber);
}

void CDocumentsMenu::ForgetClosedDocuments()
{
    std::vector<CDocument *> open = openDocuments();
    std::erase_if(m_open, [&](const auto &entry) {
        return std::find(open.begin(), open.end(), entry->m_pDocument) == open.end();
    });
    // Only a full list can have pushed open documents out, so only then are gaps filled. With
    // twelve open, ten shown and two of those closed, eight remain and the two unseen ones bring
    // the list back to ten.
    const bool wasFull = m_recent.size() >= MAX_RECENT;
    std::erase_if(m_recent, [&](const auto &entry) {
        return std::find(open.begin(), open.end(), entry->m_pDocument) == open.end();
    });
    if (wasFull)
        for (const auto &entry : m_open) {
            if (m_recent.size() >= MAX_RECENT)
                break;
            if (std::none_of(m_recent.begin(), m_recent.end(),
                             [&](const auto &r) { return r->m_pDocument == entry->m_pDocument; }))
                m_recent.push_back(std::make_unique<CWindowRecord>(entry->m_pDocument, entry->m_strName, 0));
        }
    Renumber();
}

void CDocumentsMenu::FillOpenFromTemplates()
{
    // Pushing to the front reverses the templates' order: documents A, B, C end up as C, B, A,
    // with C holding the highest number.
    for (CDocument *doc : openDocuments())
        m_open.push_front(std::make_unique<CWindowRecord>(doc, NameOf(doc), m_nextNumber++));
}

void CDocumentsMenu::FillRecentFromOpen()
{
    for (const auto &entry : m_open) {
        if (m_recent.size() >= MAX_RECENT)
            break;
        m_recent.push_back(std::make_unique<CWindowRecord>(entry->m_pDocument, entry->m_strName, 0));
    }
    Renumber();
}

// The popup ends with one item per recent entry plus the Windows item. Three entries give four
// items: commands 33805 to 33807 for the documents and 33808 for Windows.
void CDocumentsMenu::UpdatePopup(CMenu *pPopup, CDocument *pActive)
{
    if (pPopup == nullptr)
        return;
    ForgetClosedDocuments();
    if (m_open.empty())
        FillOpenFromTemplates();
    if (m_recent.empty())
        FillRecentFromOpen();
    const UINT count = UINT(std::min(m_recent.size(), MAX_RECENT));
    while (pPopup->GetMenuItemCount() > count + 1)
        pPopup->DeleteMenu(pPopup->GetMenuItemCount() - 1, MF_BYPOSITION);
    // Appended items are blanks; the loop and the lines after it give each its final text, command
    // and state.
    while (pPopup->GetMenuItemCount() < count + 1)
        pPopup->AppendMenu(MF_STRING, ID_FIRST + pPopup->GetMenuItemCount(), "");
    const std::string activeName = NameOf(pActive);
    for (UINT n = 0; n < count; ++n) {
        const CWindowRecord &entry = *m_recent[n];
        // DocumentOfCommand cuts the text at its first blank to get the name back, so the number
        // must be followed by a blank and contain none.
        const std::string text = "&" + std::to_string(n + 1) + " " + entry.m_strName;
        pPopup->ModifyMenu(n, MF_BYPOSITION | MF_STRING, ID_FIRST + n, text.c_str());
        const bool active = pActive != nullptr && (entry.m_pDocument == pActive || entry.m_strName == activeName);
        pPopup->CheckMenuItem(n, MF_BYPOSITION | (active ? UINT(MF_CHECKED) : UINT(MF_UNCHECKED)));
        pPopup->EnableMenuItem(n, MF_BYPOSITION | MF_ENABLED);
    }
    pPopup->ModifyMenu(count, MF_BYPOSITION | MF_STRING, ID_FIRST + count, loadString(WINDOWS_ITEM_TEXT));
    pPopup->CheckMenuItem(count, MF_BYPOSITION | MF_UNCHECKED);
    pPopup->EnableMenuItem(count, MF_BYPOSITION | MF_ENABLED);
}

// The Windows command moves with the item count: four items give 33804 + 4 = 33808. The answer
// holds only for a popup UpdatePopup has written; a null or empty one gives FALSE.
BOOL CDocumentsMenu::IsWindowsItem(UINT nID, CMenu *pPopup) const
{
    return pPopup != nullptr && pPopup->GetMenuItemCount() > 0 && nID == ID_FIRST - 1 + pPopup->GetMenuItemCount();
}

// Looks for the recent record with this number first. If its document has closed, or no record has
// the number, a name from the record or from the menu text is searched for in the open list.
CDocument *CDocumentsMenu::DocumentOfCommand(UINT nID, CMenu *pPopup) const
{
    if (IsWindowsItem(nID, pPopup))
        return nullptr;
    std::string name;
    for (const auto &entry : m_recent)
        if (entry->m_nNumber == int(nID)) {
            if (isOpen(entry->m_pDocument))
                return entry->m_pDocument;
            name = entry->m_strName;
        }
    if (name.empty() && pPopup != nullptr) {
        const std::string text = pPopup->GetMenuString(nID, MF_BYCOMMAND);
        if (const std::size_t blank = text.find(' '); blank != std::string::npos)
            name = text.substr(blank + 1);
    }
    // isOpen has to be tested first, because NameOf follows the document pointer.
    for (const auto &entry : m_open)
        if (isOpen(entry->m_pDocument) && NameOf(entry->m_pDocument) == name)
            return entry->m_pDocument;
    return nullptr;
}

WINDOW_RECORDS CDocumentsMenu::OpenRecords() const
{
    WINDOW_RECORDS records;
    for (const auto &entry : m_open)
        records.push_back(*entry);
    return records;
}

// Numbers come first because names can repeat. Open-list numbers only count up, so the number of a
// closed document cannot lead to another one. Among equal names the recent list is searched first,
// which favours the document activated last.
CDocument *CDocumentsMenu::DocumentOfRecord(int number, const std::string &name) const
{
    for (const auto &entry : m_open)
        if (entry->m_nNumber == number && isOpen(entry->m_pDocument))
            return entry->m_pDocument;
    for (const auto *list : {&m_recent, &m_open})
        for (const auto &entry : *list)
            if (entry->m_strName == name && isOpen(entry->m_pDocument))
                return entry->m_pDocument;
    return nullptr;
}
