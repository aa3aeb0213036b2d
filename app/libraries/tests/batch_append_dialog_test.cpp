// The batch dialog on its real controls: entries paired in row 0, later
// entries as rows of their own, Edit and Delete, the 50-row table, the
// format and colour-mode numbers and the destination.
#include "app/libraries/tests/libraries_fixture.h"

#include "app/afx/afx_script.h"
#include "app/libraries/batch_append_dialog.h"
#include "foundation/error_slots.h"

#include <filesystem>

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

namespace libraries_test {
namespace {

class BatchAppend : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        reopen();
    }
    // A fresh dialog over a fresh table.
    void reopen()
    {
        if (dialog != nullptr && dialog->IsWindow())
            dialog->DestroyWindow();
        table = BATCH_TABLE();
        dialog = std::make_unique<CBatchAppendDialog>(&table);
        ASSERT_TRUE(dialog->Create(IDD_BATCH_APPEND, nullptr));
        process();
    }
    void TearDown() override
    {
        if (dialog != nullptr && dialog->IsWindow())
            dialog->DestroyWindow();
        dialog.reset();
        LibraryFixture::TearDown();
    }
    CColumnList &list() { return dialog->GetList(); }
    QWidget *viewport() { return static_cast<QAbstractScrollArea *>(widgetOf(&list()))->viewport(); }
    void select(int row)
    {
        list().DeselectAll();
        list().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        process();
    }
    // A click on the cell, through the list's viewport.
    void clickCell(int row, int column)
    {
        CRect r;
        ASSERT_TRUE(list().GetItemRect(row, &r, LVIR_BOUNDS));
        const QPoint inList(r.left + column * 122 + 40, (r.top + r.bottom) / 2);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, viewport()->mapFrom(widgetOf(&list()), inList));
        process();
    }
    // A click on the column's heading, with the file the dialog is answered.
    void addThroughHeader(int column, const std::string &file)
    {
        AfxScriptAnswer("file", file.c_str());
        auto *tree = static_cast<QTreeWidget *>(widgetOf(&list()));
        tree->header()->sectionClicked(column);
        process();
    }
    std::vector<std::string> row(int r)
    {
        return {list().GetItemText(r, 0), list().GetItemText(r, 1)};
    }
    bool startEnabled() { return isEnabled(dialog.get(), IDOK); }

    BATCH_TABLE table;
    std::unique_ptr<CBatchAppendDialog> dialog;
};

// The first operation list and the first image pair up in row 0, in either
// order; the placeholder moves to row 1 and Start is enabled.
TEST_F(BatchAppend, TheFirstEntriesPairUpInRowZeroInEitherOrder)
{
    const struct {
        int first;
    } orders[] = {{0}, {1}};
    for (const auto &o : orders) {
        reopen();
        EXPECT_EQ(row(0), (std::vector<std::string>{"+++", "+++"}));
        EXPECT_FALSE(startEnabled());
        EXPECT_FALSE(isEnabled(dialog.get(), IDC_BATCH_EDIT));
        select(0);
        addThroughHeader(o.first, o.first == 0 ? "/l/a.opl" : "/i/p.tif");
        select(1);
        addThroughHeader(1 - o.first, o.first == 0 ? "/i/p.tif" : "/l/a.opl");
        EXPECT_EQ(row(0), (std::vector<std::string>{"a.opl", "p.tif"})) << o.first;
        EXPECT_EQ(row(1), (std::vector<std::string>{"+++", "+++"})) << o.first;
        EXPECT_EQ(dialog->GetRowCount(), 1);
        EXPECT_TRUE(startEnabled());
        EXPECT_EQ(table[0].opList, "/l/a.opl");
        EXPECT_EQ(table[0].image, "/i/p.tif");
    }
}

// A second operation list with row 0 complete comes in at the placeholder
// with "---" for its image; editing a filled cell (a second click on it)
// replaces its path and changes no count; deleting row 0 takes its image.
TEST_F(BatchAppend, LaterEntriesGetRowsOfTheirOwnAndEditReplacesACell)
{
    select(0);
    addThroughHeader(0, "/l/a.opl");
    select(1);
    addThroughHeader(1, "/i/p.tif");
    select(1);
    addThroughHeader(0, "/l/b.opl");
    EXPECT_EQ(row(1), (std::vector<std::string>{"b.opl", "---"}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"+++", "+++"}));
    EXPECT_EQ(dialog->GetRowCount(), 2);
    EXPECT_EQ(dialog->GetOpCount(), 2);

    clickCell(1, 0);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_BATCH_EDIT), "Edit");
    AfxScriptAnswer("file", "/l/c.opl");
    clickCell(1, 0);
    EXPECT_EQ(row(1), (std::vector<std::string>{"c.opl", "---"}));
    EXPECT_EQ(table[1].opList, "/l/c.opl");
    EXPECT_EQ(dialog->GetOpCount(), 2);
    EXPECT_EQ(dialog->GetRowCount(), 2);

    select(0);
    click(dialog.get(), IDC_BATCH_DELETE);
    EXPECT_EQ(dialog->GetImageCount(), 0);
    EXPECT_EQ(dialog->GetRowCount(), 1);
    EXPECT_EQ(row(0), (std::vector<std::string>{"c.opl", "---"}));
    EXPECT_FALSE(startEnabled());
    select(1);
    click(dialog.get(), IDC_BATCH_DELETE);
    EXPECT_EQ(dialog->GetRowCount(), 1) << "the placeholder is never deleted";
}

// A cell of the first row filled through Edit makes that row one of the
// batch, whatever is added after it: the count handed back covers every
// row the list shows above the placeholder, the table holds those rows,
// and Delete takes each of them away.
TEST_F(BatchAppend, RowsFilledThroughEditCountAndDelete)
{
    struct STEP {
        bool edit;  // Edit on row 0's cell, else a click on the heading
        int column;
        const char *file;
    };
    const struct {
        const char *name;
        std::vector<STEP> steps;
        std::vector<std::vector<std::string>> rows;  // the list's, above the placeholder
    } cases[] = {
        {"an edited list, then a list and an image added",
         {{true, 0, "/l/b.opl"}, {false, 0, "/l/a.opl"}, {false, 1, "/i/p.bmp"}},
         {{"a.opl", "p.bmp"}, {"b.opl", "---"}}},
        {"an edited image, then an image added",
         {{true, 1, "/i/p.bmp"}, {false, 1, "/i/q.bmp"}},
         {{"---", "q.bmp"}, {"---", "p.bmp"}}},
        {"both cells of row 0 edited", {{true, 0, "/l/a.opl"}, {true, 1, "/i/p.bmp"}}, {{"a.opl", "p.bmp"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        for (const STEP &step : c.steps) {
            if (step.edit) {
                // The first click picks the cell, the second edits it.
                clickCell(0, step.column);
                AfxScriptAnswer("file", step.file);
                clickCell(0, step.column);
            } else {
                select(0);
                addThroughHeader(step.column, step.file);
            }
        }
        const int shown = int(c.rows.size());
        ASSERT_EQ(list().GetItemCount(), shown + 1);
        EXPECT_EQ(row(shown), (std::vector<std::string>{"+++", "+++"}));
        std::string destination;
        int16_t format = 0;
        int32_t mode = 0, rows = 0;
        dialog->GetResults(&destination, &format, &mode, &rows);
        ASSERT_EQ(rows, shown);
        for (int r = 0; r < shown; ++r) {
            EXPECT_EQ(row(r), c.rows[size_t(r)]) << "row " << r;
            const BATCH_ROW &entry = table[size_t(r)];
            EXPECT_EQ(entry.opPresent != 0 ? CBatchAppendDialog::FileNamePart(entry.opList) : "---", c.rows[size_t(r)][0]);
            EXPECT_EQ(entry.imagePresent != 0 ? CBatchAppendDialog::FileNamePart(entry.image) : "---",
                      c.rows[size_t(r)][1]);
        }
        for (int left = shown; left > 0; --left) {
            select(0);
            click(dialog.get(), IDC_BATCH_DELETE);
            EXPECT_EQ(dialog->GetRowCount(), left - 1);
        }
        EXPECT_EQ(list().GetItemCount(), 1);
        EXPECT_EQ(row(0), (std::vector<std::string>{"+++", "+++"}));
        EXPECT_EQ(dialog->GetOpCount() + dialog->GetImageCount(), 0);
    }
}

// An image is chosen as File/Open chooses one: among every format read,
// "All Images" first, and only a file that is there; an operation list
// among the lens library files.
TEST_F(BatchAppend, ChoosersOfferWhatFileOpenOffers)
{
    const struct {
        const char *name;
        bool edit;  // Edit on row 0's cell, else a click on the heading
        int column;
        const char *asked;  // how the file dialog was opened
    } cases[] = {
        {"an image added", false, 1, "file open flags 0x1006 filter \"All Images"},
        {"an image edited", true, 1, "file open flags 0x1006 filter \"All Images"},
        {"a list added", false, 0, "file open flags 0x6 filter \"Lens Library"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        const size_t before = AfxScriptAsked().size();
        const char *file = c.column == 1 ? "/i/p.bmp" : "/l/a.opl";
        if (c.edit) {
            clickCell(0, c.column);
            AfxScriptAnswer("file", file);
            clickCell(0, c.column);
        } else {
            select(0);
            addThroughHeader(c.column, file);
        }
        const std::vector<std::string> &lines = AfxScriptAsked();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back().rfind(c.asked, 0), 0u) << lines.back();
        EXPECT_EQ(row(0)[size_t(c.column)], CBatchAppendDialog::FileNamePart(file));
    }
}

// The list never holds more rows than the table: with 49 rows a header
// click or an edit of the placeholder gives message 4603 with "50", and
// nothing is written past the table or dropped from it.
TEST_F(BatchAppend, AFiftyFirstRowGivesMessage4603)
{
    for (int i = 0; i < 49; ++i) {
        select(dialog->GetRowCount());
        addThroughHeader(0, "/l/op" + std::to_string(i) + ".opl");
    }
    ASSERT_EQ(dialog->GetRowCount(), 49);
    ASSERT_EQ(list().GetItemCount(), 50);
    EXPECT_EQ(table[48].opList, "/l/op48.opl");

    AfxScriptAnswer("msgbox", "ok");
    select(0);
    addThroughHeader(0, "/l/more.opl");
    EXPECT_EQ(asked("\"50\""), 1u);
    EXPECT_EQ(dialog->GetRowCount(), 49);

    // The placeholder edited would need a 51st row.
    AfxScriptAnswer("msgbox", "ok");
    AfxScriptAnswer("file", "/l/over.opl");
    select(49);
    dialog->OnEdit();
    EXPECT_EQ(asked("\"50\""), 2u);
    EXPECT_EQ(list().GetItemCount(), 50);
    EXPECT_EQ(dialog->GetRowCount(), 49);
    EXPECT_EQ(table[48].opList, "/l/op48.opl");
    EXPECT_EQ(table[49].opPresent, 0);
    std::string unused;
    EXPECT_TRUE(AfxScriptTakeAnswer("file", &unused)) << "no file dialog ran";
}

TEST(BatchAppendNumbers, FormatAndColourModeNumbersAndCellTexts)
{
    const int16_t formats[] = {1, 2, 10, 6, 15, 14, 3, 4, 19, 7, 12, 16};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(CBatchAppendDialog::FormatNumber(i), formats[i]) << i;
    EXPECT_EQ(CBatchAppendDialog::FormatNumber(12), 1);
    EXPECT_EQ(CBatchAppendDialog::FormatNumber(-1), 1);
    const struct {
        int index;
        int32_t number;
    } modes[] = {{0, 0}, {1, 1}, {2, 13}, {3, 0}};
    for (const auto &m : modes)
        EXPECT_EQ(CBatchAppendDialog::ColorModeNumber(m.index), m.number);
    const struct {
        const char *path, *cell;
    } cells[] = {{"/a/b/c.tif", "c.tif"}, {"/a/b/", ""}, {"c.tif", "c.tif"}, {"x:y.opl", "y.opl"}};
    for (const auto &c : cells)
        EXPECT_EQ(CBatchAppendDialog::FileNamePart(c.path), c.cell) << c.path;
}

// GIF and Grayscale chosen on the combos come back as 15 and 13 after
// Start; Browse sets the destination (a cancelled browser keeps it).
TEST_F(BatchAppend, StartHandsBackTheChosenNumbersAndDestination)
{
    auto *formats = static_cast<QComboBox *>(itemOf(dialog.get(), IDC_BATCH_FORMAT));
    ASSERT_EQ(formats->count(), 12);
    EXPECT_EQ(formats->itemText(4).toStdString(), "GIF Files (*.GIF)");
    auto *modes = static_cast<QComboBox *>(itemOf(dialog.get(), IDC_BATCH_COLOR_MODE));
    ASSERT_EQ(modes->count(), 3);
    select(0);
    addThroughHeader(0, "/l/a.opl");
    select(1);
    addThroughHeader(1, "/i/p.tif");
    formats->setCurrentIndex(4);
    modes->setCurrentIndex(2);
    AfxScriptAnswer("folder", dir.path("out/").c_str());
    click(dialog.get(), IDC_BATCH_BROWSE);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_BATCH_DESTINATION), dir.path("out/"));
    AfxScriptAnswer("folder", "cancel");
    click(dialog.get(), IDC_BATCH_BROWSE);
    EXPECT_EQ(dialog->GetDestination(), dir.path("out/"));
    click(dialog.get(), IDOK);
    std::string destination;
    int16_t format = 0;
    int32_t mode = 0, rows = 0;
    dialog->GetResults(&destination, &format, &mode, &rows);
    EXPECT_EQ(format, 15);
    EXPECT_EQ(mode, 13);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(destination, dir.path("out/"));
}

// The destination starts at the process's current folder, not the
// program's own folder, into which a Start without Browse would write.
TEST_F(BatchAppend, TheDestinationStartsAtTheCurrentFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string here = dir.path("here");
    std::filesystem::create_directories(here);
    std::filesystem::current_path(here);
    reopen();
    std::filesystem::current_path(before);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_BATCH_DESTINATION), here);
    EXPECT_EQ(dialog->GetDestination(), here);
}

} // namespace
} // namespace libraries_test
