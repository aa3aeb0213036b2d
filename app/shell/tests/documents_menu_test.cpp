// Window > Documents in the running engine (the popup opened on the real
// menu bar) and the Windows dialog over the frame's window records.
#include "app/afx/afx_menu.h"
#include "app/afx/qt/peer.h"
#include "app/docview/child_frame.h"
#include "app/shell/documents_menu.h"
#include "app/shell/tests/shell_fixture.h"
#include "app/shell/windows_dialog.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Opens the popup by emitting the aboutToShow signals Qt sends when a user opens a menu, and
// compares its items with the pictures in order of last activation, newest first. Any change to
// that order is read only after the popup is opened again. CDocumentsMenu is also tried without an
// engine, for its two lists: the recent one, held to ten, and the open one, which is not. The
// Windows dialog tests reuse the fixture and feed the dialog window records, whose numbers tie a
// list entry to its window.
class DocumentsMenu : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
    // The new picture is the active one once posted events are delivered, so the returned pointer
    // is the one just made. Tests rely on this: the order of creation is also the order of
    // activation.
    CDocument *newPicture()
    {
        newPictureThroughTheDialog(*app);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        return frame()->ActiveDocument();
    }
    // The Documents popup as the user opens it: Window first, then
    // Documents.
    QMenu *openDocumentsPopup()
    {
        auto *main = qobject_cast<QMainWindow *>(frame()->Peer()->widget.data());
        for (QAction *top : main->menuBar()->actions()) {
            if (top->menu() == nullptr || top->text() != "&Window")
                continue;
            // Emitted before the items are read, so that whatever is filled in on opening is
            // already there.
            Q_EMIT top->menu()->aboutToShow();
            // The ampersand marks the shortcut letter and is part of the text compared. When no
            // item matches, the result is null.
            for (QAction *action : top->menu()->actions())
                if (action->menu() != nullptr && action->text() == "&Documents") {
                    Q_EMIT action->menu()->aboutToShow();
                    return action->menu();
                }
        }
        return nullptr;
    }
    struct SHOWN {
        std::string text;
        // The command id, which the menu keeps in the action's data.
        UINT id;
        bool checked;
        // Lets a test compare a whole popup at once, order included.
        bool operator==(const SHOWN &) const = default;
    };
    std::vector<SHOWN> shown(QMenu *menu)
    {
        std::vector<SHOWN> items;
        for (QAction *action : menu->actions())
            items.push_back({action->text().toStdString(), action->data().toUInt(), action->isChecked()});
        return items;
    }
    static std::string nameOf(CDocument *doc) { return CDocumentsMenu::NameOf(doc); }
    // A closed window and its document are gone, and the frame has heard.
    static void settle()
    {
        // Objects given to deleteLater are not destroyed by processEvents alone when called from
        // outside a running event loop, so these events are sent by name first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

TEST_F(DocumentsMenu, ThreePicturesAreListedAndTheLastItemOpensTheWindowsDialog)
{
    CDocument *first = newPicture();
    CDocument *second = newPicture();
    CDocument *third = newPicture();
    ASSERT_NE(third, nullptr);
    QMenu *popup = openDocumentsPopup();
    ASSERT_NE(popup, nullptr);
    // Ids follow the place, not the picture: the first entry has 33805, and the Windows item takes
    // the number after the last entry, here 33805 + 3 = 33808. Only the active picture is checked.
    EXPECT_EQ(shown(popup), (std::vector<SHOWN>{{"&1 " + nameOf(third), 33805, true},
                                                {"&2 " + nameOf(second), 33806, false},
                                                {"&3 " + nameOf(first), 33807, false},
                                                {"&Windows...", 33808, false}}));

    // An entry brings its picture forward, which then heads the list.
    popup->actions()[2]->trigger();
    // The third entry was the first picture made. Moving it to the front gives first, third,
    // second, which the reopened popup shows.
    EXPECT_EQ(frame()->ActiveDocument(), first);
    popup = openDocumentsPopup();
    EXPECT_EQ(popup->actions()[0]->text().toStdString(), "&1 " + nameOf(first));
    EXPECT_TRUE(popup->actions()[0]->isChecked());
    EXPECT_EQ(popup->actions()[1]->text().toStdString(), "&2 " + nameOf(third));

    // The fourth runs the Windows dialog; Activate there shows the picture
    // it starts with selected, the active one.
    AfxScriptReset();
    // The answer has to wait in the script before the item is triggered, because the dialog runs
    // inside the trigger.
    AfxScriptAnswer("dialog", "ok");
    popup->actions()[3]->trigger();
    const std::vector<std::string> &asked = AfxScriptAsked();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(),
                            [](const std::string &line) { return line.find("Windows") != std::string::npos; }));
    EXPECT_EQ(frame()->ActiveDocument(), first);
}

TEST_F(DocumentsMenu, AnEleventhDocumentReplacesTheOldestAndNoMoreThanTenAreListed)
{
    std::vector<CDocument *> docs;
    for (int i = 0; i < 11; ++i)
        docs.push_back(newPicture());
    QMenu *popup = openDocumentsPopup();
    ASSERT_NE(popup, nullptr);
    const std::vector<SHOWN> items = shown(popup);
    ASSERT_EQ(items.size(), 11u) << "ten pictures and the Windows item";
    for (std::size_t n = 0; n < 10; ++n) {
        // docs is oldest first and the popup newest first: item 0 shows docs[10] and item 9 shows
        // docs[1], with the text "&10 ". docs[0], the oldest, has no item.
        EXPECT_EQ(items[n].text, "&" + std::to_string(n + 1) + " " + nameOf(docs[10 - n]));
        EXPECT_EQ(items[n].id, 33805 + n);
    }
    EXPECT_EQ(items[10].text, "&Windows...");
    // Ten entries take 33805 to 33814, so the Windows item gets 33815.
    EXPECT_EQ(items[10].id, 33815u);
    // The limit of ten applies to the recent list alone; the open list keeps the eleventh.
    EXPECT_EQ(frame()->DocumentsMenu().Open().size(), 11u) << "the Windows dialog still lists all";
}

// A picture brought forward from the middle of the list heads it, and
// every item still shows, and activates, the entry at its place.
TEST_F(DocumentsMenu, EachItemActivatesTheEntryAtItsPlaceAfterTheListMoved)
{
    CDocument *first = newPicture();
    CDocument *second = newPicture();
    CDocument *third = newPicture();
    CDocument *fourth = newPicture();
    // The list now reads fourth, third, second, first.
    QMenu *popup = openDocumentsPopup();
    popup->actions()[1]->trigger();  // third, from the middle
    ASSERT_EQ(frame()->ActiveDocument(), third);
    popup = openDocumentsPopup();
    EXPECT_EQ(shown(popup), (std::vector<SHOWN>{{"&1 " + nameOf(third), 33805, true},
                                                {"&2 " + nameOf(fourth), 33806, false},
                                                {"&3 " + nameOf(second), 33807, false},
                                                {"&4 " + nameOf(first), 33808, false},
                                                {"&Windows...", 33809, false}}));
    popup->actions()[3]->trigger();
    EXPECT_EQ(frame()->ActiveDocument(), first);
    // The order is now first, third, fourth, second. The same place as before, index 3, therefore
    // stands for another picture: it was first and is now second.
    popup = openDocumentsPopup();
    popup->actions()[3]->trigger();
    EXPECT_EQ(frame()->ActiveDocument(), second);
}

// Closing a listed picture takes its entry away, and the item of every
// place shows the entry at that place.
TEST_F(DocumentsMenu, AClosedPictureLeavesTheListAndTheOthersMoveUp)
{
    CDocument *first = newPicture();
    CDocument *second = newPicture();
    CDocument *third = newPicture();
    frame()->ActivateDocument(first);  // first, third, second
    ASSERT_EQ(frame()->ActiveDocument(), first);
    // The frame is reached through the document's first view. This picture is neither the active
    // one nor the last in the list, so its entry is taken out of the middle.
    auto *thirdFrame = dynamic_cast<CChildFrame *>(third->Views().front()->GetParentFrame());
    ASSERT_NE(thirdFrame, nullptr);
    thirdFrame->CloseFrame();
    // After this the third document is gone and its pointer must not be used again.
    settle();
    QMenu *popup = openDocumentsPopup();
    // The second picture moves up from 33807 to 33806, and the Windows item from 33808 to 33807.
    EXPECT_EQ(shown(popup), (std::vector<SHOWN>{{"&1 " + nameOf(first), 33805, true},
                                                {"&2 " + nameOf(second), 33806, false},
                                                {"&Windows...", 33807, false}}));
    popup->actions()[1]->trigger();
    EXPECT_EQ(frame()->ActiveDocument(), second);
}

// A picture read from an image file, one of our own file and a new one
// are each listed, in the Documents popup and the Windows dialog, under the
// name their window shows.
TEST_F(DocumentsMenu, EveryPictureIsListedUnderTheNameItsWindowShows)
{
    // File names are joined straight to this path, so it has to end with a separator.
    const std::string dir = samplePictures(app.get(), frame(), {"kept.tsy"});
    struct CASE {
        const char *file;  // null: a new picture
        const char *name;  // null: the new picture's title
    } cases[] = {
        {"sea.bmp", "sea.bmp"},
        {"sky.png", "sky.png"},
        {"kept.tsy", "kept.tsy"},
        {nullptr, nullptr},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "new");
        CDocument *doc = c.file != nullptr ? app->OpenDocumentFile((dir + c.file).c_str()) : newPicture();
        ASSERT_NE(doc, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        ASSERT_EQ(frame()->ActiveDocument(), doc);
        // The caption is the measure for the rest of the pass: it is checked against the expected
        // name once, then the popup and the dialog are checked against it.
        const std::string caption = doc->Views().front()->GetParentFrame()->GetWindowText();
        EXPECT_EQ(caption, c.name != nullptr ? c.name : doc->GetTitle());

        QMenu *popup = openDocumentsPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->actions().front()->text().toStdString(), "&1 " + caption);
        EXPECT_TRUE(popup->actions().front()->isChecked());

        // Taken anew in each pass, because every pass leaves one more picture open. Declared
        // before the dialog, the records also outlive it.
        const WINDOW_RECORDS records = frame()->DocumentsMenu().OpenRecords();
        CWindowsDialog dialog(nullptr, 0, records, frame());
        ASSERT_TRUE(dialog.Create(CWindowsDialog::IDD, frame()));
        // An entry carries its record's number: the document's own entry.
        CListBox &list = dialog.List();
        int listed = 0;
        for (int i = 0; i < list.GetCount(); ++i) {
            // The list box is sorted, so an index in it says nothing about the place in records;
            // the number in the item data finds the record.
            const auto record = std::find_if(records.begin(), records.end(), [&](const CWindowRecord &r) {
                return r.m_nNumber == int(list.GetItemData(i));
            });
            ASSERT_NE(record, records.end());
            if (record->m_pDocument != doc)
                continue;
            std::string text;
            list.GetText(i, text);
            EXPECT_EQ(text, caption);
            ++listed;
        }
        // Exactly one: the picture is neither missing nor listed twice.
        EXPECT_EQ(listed, 1);
        dialog.DestroyWindow();
    }
    std::error_code ignored;
    // With an error code the call does not throw, so a directory that cannot be removed does not
    // fail the test.
    std::filesystem::remove_all(dir, ignored);
}

TEST(DocumentsMenuLists, RemovingByNameRenumbersAndARecentListOfTenIsRefilled)
{
    CDocumentsMenu menu;
    std::vector<std::unique_ptr<CDocument>> docs;
    // Twelve go in, pic0 to pic11. The recent list keeps the last ten, from pic11 at the front to
    // pic2 at the back.
    for (int i = 0; i < 12; ++i) {
        docs.push_back(std::make_unique<CDocument>());
        docs.back()->SetTitle(("pic" + std::to_string(i)).c_str());
        menu.AddRecentDocument(docs.back().get(), TRUE);
    }
    ASSERT_EQ(menu.Recent().size(), 10u);
    EXPECT_EQ(menu.Recent().front()->m_strName, "pic11");
    EXPECT_EQ(menu.Recent().back()->m_strName, "pic2");
    // Nine would remain. The gap is filled at the back with the newest open picture not yet
    // listed, pic1 and not pic0.
    menu.RemoveDocumentEntries("pic5");
    ASSERT_EQ(menu.Recent().size(), 10u) << "an open picture not listed takes the place";
    EXPECT_EQ(menu.Recent().back()->m_strName, "pic1");
    // Numbers run on from the front without a gap, 33805 to 33814, the same ids the popup gives
    // these places.
    for (std::size_t n = 0; n < menu.Recent().size(); ++n)
        EXPECT_EQ(menu.Recent()[n]->m_nNumber, int(33805 + n));
    // The removal took pic5 out of the open list as well: 12 - 1 = 11.
    EXPECT_EQ(menu.Open().size(), 11u);
    // A new name changes neither the entry's place nor its number.
    menu.UpdateDocumentEntryName(docs[11].get(), "renamed.tsy");
    EXPECT_EQ(menu.Recent().front()->m_strName, "renamed.tsy");
    EXPECT_EQ(menu.Recent().front()->m_nNumber, 33805);
}

// ---- The Windows dialog.

class WindowsDialog : public DocumentsMenu {
protected:
    // A dialog that notes what it saves and closes instead of doing it.
    class NOTING_DIALOG : public CWindowsDialog {
    public:
        using CWindowsDialog::CWindowsDialog;
        // Filled in the order of the calls. The pointers are only compared, and the documents
        // belong to the test or the frame.
        std::vector<CDocument *> saved, closed;

    protected:
        // The overrides replace only the last act on a document. The handling of selection and
        // list still runs in the base class, so a closed entry leaves the list although its window
        // stays.
        void SaveDocument(CDocument *doc) override { saved.push_back(doc); }
        void CloseDocumentWindow(CDocument *doc) override { closed.push_back(doc); }
    };
    std::unique_ptr<NOTING_DIALOG> open(const WINDOW_RECORDS &records)
    {
        auto dialog = std::make_unique<NOTING_DIALOG>(nullptr, 0, records, frame());
        EXPECT_TRUE(dialog->Create(CWindowsDialog::IDD, frame()));
        return dialog;
    }
    static std::vector<std::string> entries(CListBox &list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetCount(); ++i) {
            std::string text;
            list.GetText(i, text);
            texts.push_back(text);
        }
        return texts;
    }
    static std::vector<int> selection(CListBox &list)
    {
        std::vector<int> selected;
        // GetSel gives a positive value for a selected entry, 0 for others and a negative one on
        // error, so an error does not count as selected.
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetSel(i) > 0)
                selected.push_back(i);
        return selected;
    }
    // The user changes the selection to the entries.
    static void select(CWindowsDialog &dialog, const std::vector<int> &indices)
    {
        CListBox &list = dialog.List();
        // Sets every entry one way or the other, so the given indices replace the earlier
        // selection and an empty list clears it.
        for (int i = 0; i < list.GetCount(); ++i)
            list.SetSel(i, std::find(indices.begin(), indices.end(), i) != indices.end());
        // Changing the selection from code sends no notification, as in Windows, so the message a
        // click would cause is sent by hand: control id in the low word, LBN_SELCHANGE in the high
        // word. Without it the buttons would not follow.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CWindowsDialog::IDC_WINDOW_LIST, LBN_SELCHANGE), LPARAM(&list));
    }
    static bool enabled(CWindowsDialog &dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    struct BUTTONS {
        bool activate, save, close;
        bool operator==(const BUTTONS &) const = default;
    };
    static BUTTONS buttons(CWindowsDialog &dialog)
    {
        // In this dialog IDOK is the Activate button. The values stand in the order of the fields.
        return {enabled(dialog, IDOK), enabled(dialog, CWindowsDialog::IDC_SAVE),
                enabled(dialog, CWindowsDialog::IDC_CLOSE_WINDOWS)};
    }
};

TEST_F(WindowsDialog, WithNoWindowTheActionsAreDisabledAndTheListEmpty)
{
    auto dialog = open({});
    EXPECT_EQ(dialog->List().GetCount(), 0);
    EXPECT_EQ(buttons(*dialog), (BUTTONS{false, false, false}));
}

TEST_F(WindowsDialog, NamesAreSortedByByteValueAndTheActiveWindowIsSelected)
{
    CDocument *active = newPicture();
    CDocument other;
    // The records come unsorted. Capitals have lower byte values than small letters ('Z' is 0x5A,
    // 'a' is 0x61), so "Zed" sorts before "alpha". The active window's entry ends at index 2,
    // though its record is the second given.
    auto dialog = open({{&other, "beta", 1}, {active, "alpha", 2}, {&other, "Zed", 3}, {&other, "Alpha", 4}});
    EXPECT_EQ(entries(dialog->List()), (std::vector<std::string>{"Alpha", "Zed", "alpha", "beta"}));
    EXPECT_EQ(selection(dialog->List()), std::vector<int>{2});
    EXPECT_EQ(buttons(*dialog), (BUTTONS{true, true, true}));
}

TEST_F(WindowsDialog, TwoSelectedDisableActivateButKeepSaveAndClose)
{
    // Plain documents without windows will do, since only the button states are read.
    CDocument a, b, c;
    auto dialog = open({{&a, "a", 1}, {&b, "b", 2}, {&c, "c", 3}});
    // Activate is disabled only when more than one entry is selected, while Save and Close need at
    // least one. With nothing selected in a filled list Activate therefore stays on, unlike in an
    // empty list, where all three are off.
    const struct {
        std::vector<int> selected;
        BUTTONS expected;
    } cases[] = {
        {{0, 2}, {false, true, true}},
        {{1}, {true, true, true}},
        {{}, {true, false, false}},
        {{0, 1, 2}, {false, true, true}},
    };
    for (const auto &c : cases) {
        select(*dialog, c.selected);
        EXPECT_EQ(buttons(*dialog), c.expected) << c.selected.size();
    }
}

// Two windows under one name are two entries: each acts on its own window.
TEST_F(WindowsDialog, TwoWindowsOfOneNameStayApart)
{
    CDocument *first = newPicture();
    CDocument *second = newPicture();
    // Only the numbers 7 and 8 tell the entries apart.
    auto dialog = open({{first, "twin", 7}, {second, "twin", 8}});
    ASSERT_EQ(entries(dialog->List()), (std::vector<std::string>{"twin", "twin"}));
    // The order of two equal names is not taken for granted; the entry holding number 8 is looked
    // up.
    const int secondEntry = int(dialog->List().GetItemData(0)) == 8 ? 0 : 1;
    select(*dialog, {secondEntry});
    dialog->OnSave();
    EXPECT_EQ(dialog->saved, std::vector<CDocument *>{second});
    dialog->OnOK();
    // OnOK leaves the record's number, not the index in the list, for the caller to find the
    // window by.
    EXPECT_EQ(dialog->m_nChosenNumber, 8);
    select(*dialog, {secondEntry});
    dialog->OnCloseWindows();
    EXPECT_EQ(dialog->closed, std::vector<CDocument *>{second});
    // Only the closed entry goes, although the other has the same name.
    EXPECT_EQ(dialog->List().GetCount(), 1);
}

TEST_F(WindowsDialog, ClosingTheLastEntrySelectsTheNewLastAndClosesItsWindow)
{
    // A braced list is evaluated from left to right, so docs[0] is the oldest picture and docs[2]
    // the newest.
    std::vector<CDocument *> docs = {newPicture(), newPicture(), newPicture()};
    WINDOW_RECORDS records;
    for (std::size_t i = 0; i < docs.size(); ++i)
        records.emplace_back(docs[i], "pic" + std::to_string(i), int(i + 1));
    // The real dialog: the window really closes.
    CWindowsDialog dialog(nullptr, 0, records, frame());
    ASSERT_TRUE(dialog.Create(CWindowsDialog::IDD, frame()));
    // Counted with all three pictures open; the checks below are relative to it.
    const std::size_t before = documentCount();
    select(dialog, {2});
    dialog.OnCloseWindows();
    // The window is destroyed only when its deferred deletion is delivered, so the count is taken
    // after this.
    settle();
    EXPECT_EQ(documentCount(), before - 1);
    EXPECT_EQ(entries(dialog.List()), (std::vector<std::string>{"pic0", "pic1"}));
    // Index 2 no longer exists, so the selection falls back to index 1, the new last entry.
    EXPECT_EQ(selection(dialog.List()), std::vector<int>{1});
    // Closing the first of two leaves the one after it selected.
    select(dialog, {0, 1});
    dialog.OnCloseWindows();
    settle();
    // Three fewer than at the start: one from the first round and both of the second.
    EXPECT_EQ(documentCount(), before - 3);
    EXPECT_EQ(dialog.List().GetCount(), 0);
    // A list emptied by closing disables the buttons just as one that was empty from the start.
    EXPECT_EQ(buttons(dialog), (BUTTONS{false, false, false}));
    dialog.DestroyWindow();
}

} // namespace
