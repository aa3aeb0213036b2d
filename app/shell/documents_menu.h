// The lists behind the Window > Documents menu: the recent list (at most
// ten entries, most recently activated first, each with the command that
// shows it: 33805 for the head, one more per place) and the open list (one
// entry per open document, newest first, each with a number of its own
// that the Windows dialog keeps its entries apart by).  The popup is
// rewritten from them each time it opens: "&1 name" ... "&10 name", then
// "&Windows...".
#pragma once

#include "app/shell/windows_dialog.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

class CCmdUI;
class CDocument;
class CMenu;

class CDocumentsMenu {
public:
    static constexpr UINT ID_FIRST = 33805, ID_LAST = 33815;
    static constexpr std::size_t MAX_RECENT = 10;

    // The name a document is listed under: a picture's display name, else
    // its title.
    static std::string NameOf(CDocument *pDoc);

    void AddRecentDocument(CDocument *pDoc, BOOL bNew);
    // The document's window came forward: its entry heads the recent list
    // (added when the open list knows the document).
    void NoteDocumentActivated(CDocument *pDoc);
    void RemoveDocumentEntries(const std::string &name);
    void UpdateDocumentEntryName(CDocument *pDoc, const std::string &name);
    // Entries whose documents were closed without a word go.
    void ForgetClosedDocuments();

    // Rewrites the popup (the update's menu) from the lists; the active
    // document's entry is checked.
    void UpdatePopup(CMenu *pPopup, CDocument *pActive);
    // The document a Documents command shows (null: none, or the Windows
    // item, for which IsWindowsItem answers).
    CDocument *DocumentOfCommand(UINT nID, CMenu *pPopup) const;
    BOOL IsWindowsItem(UINT nID, CMenu *pPopup) const;
    // The open list as the Windows dialog copies it, and the document of a
    // number (or, failing that, of a name) it answers with.
    WINDOW_RECORDS OpenRecords() const;
    CDocument *DocumentOfRecord(int number, const std::string &name) const;

    const std::deque<std::unique_ptr<CWindowRecord>> &Recent() const { return m_recent; }
    const std::deque<std::unique_ptr<CWindowRecord>> &Open() const { return m_open; }

private:
    void Renumber();
    void FillOpenFromTemplates();
    void FillRecentFromOpen();

    std::deque<std::unique_ptr<CWindowRecord>> m_recent;
    std::deque<std::unique_ptr<CWindowRecord>> m_open;
    int m_nextNumber = 1;
};
