// The batch dialog: the list's cells over the caller's table, the header
// clicks that add entries, Edit and Delete, the output format and colour
// mode and the destination folder.
#include "app/libraries/batch_append_dialog.h"

#include "app/afx/afx_common_dlg.h"
#include "app/docview/open_image_filter.h"
#include "editor/session.h"
#include "foundation/ty_path.h"
#include "resources/string_table.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

// Also the most rows the batch counts: adding stops at 49, which leaves a place for the
// placeholder below them.
constexpr int BATCH_LAST_ROW = BATCH_TABLE_ROWS - 1;
constexpr int BATCH_COLUMN_WIDTH = 122;
constexpr int32_t BATCH_MSG_TOO_MANY = 4603;
constexpr int32_t BATCH_STR_OPERATIONS = 5265;
constexpr int32_t BATCH_STR_IMAGES = 5266;
constexpr int32_t BATCH_STR_EDIT = 5201;
constexpr int32_t BATCH_STR_ADD = 5277;
constexpr UINT BATCH_BROWSE_BITMAP = 6138;
const char BATCH_EMPTY_CELL[] = "---";
const char BATCH_PLACEHOLDER[] = "+++";

// Output format entries: the string and the batch conversion's number.
constexpr struct {
    // The order here is the order in the combo box, so the selected index leads straight back to
    // the number.
    int32_t text;
    int16_t number;
} kBatchFormats[] = {{144, 1}, {145, 2},  {146, 10}, {160, 6}, {147, 15}, {148, 14},
                     {149, 3}, {151, 4},  {162, 19}, {153, 7}, {155, 12}, {156, 16}};
// Runs parallel to the texts below and must keep their order and length: "Grayscale" at index 2
// gives 13.
constexpr int32_t kBatchColorModes[] = {0, 1, 13};
const char *const kBatchColorModeTexts[] = {"Same as Original", "RGB", "Grayscale"};

// Keeps the closing slash, so "/a/b" gives "/a/". A path without a slash gives an empty string,
// and ChooseFile then sets no starting folder.
std::string batchFolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

IMPLEMENT_DYNAMIC(CBatchAppendDialog, CDialog)

BEGIN_MESSAGE_MAP(CBatchAppendDialog, CDialog)
    ON_NOTIFY(NM_CLICK, IDC_BATCH_LIST, OnClickList)
    ON_NOTIFY(NM_DBLCLK, IDC_BATCH_LIST, OnDblClkList)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_BATCH_LIST, OnColumnClickList)
    ON_BN_CLICKED(IDC_BATCH_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_BATCH_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_BATCH_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CBatchAppendDialog::CBatchAppendDialog(BATCH_TABLE *pTable, CWnd *pParent)
    : CDialog(IDD_BATCH_APPEND, pParent), m_pTable(pTable), m_destination(TY_PATH(1).viewString())
{
    // Works on the caller's table in place, so the table must outlive the dialog. Only the
    // presence flags are cleared; old paths stay in the rows but count as absent.
    for (BATCH_ROW &row : *m_pTable)
        row.opPresent = row.imagePresent = 0;
}

CBatchAppendDialog::~CBatchAppendDialog() = default;

void CBatchAppendDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BATCH_LIST, m_list);
    DDX_CBIndex(pDX, IDC_BATCH_COLOR_MODE, m_nColorMode);
    DDX_CBIndex(pDX, IDC_BATCH_FORMAT, m_nFormat);
}

BOOL CBatchAppendDialog::OnInitDialog()
{
    // The colour modes are the combo's own entries.
    if (auto *modes = static_cast<CComboBox *>(GetDlgItem(IDC_BATCH_COLOR_MODE)); modes != nullptr)
        if (modes->GetCount() == 0) {
            // The entries must exist before the base class's OnInitDialog, whose data exchange
            // selects one by its index.
            for (const char *text : kBatchColorModeTexts)
                modes->AddString(text);
            modes->SetCurSel(0);
        }
    CDialog::OnInitDialog();
    m_imageList.Create(94, 16, ILC_COLOR, 8, 8);
    m_list.SetImageList(&m_imageList, LVSIL_SMALL);
    m_list.InsertTextColumn(loadString(BATCH_STR_OPERATIONS), 0, 10, FALSE);
    m_list.InsertTextColumn(loadString(BATCH_STR_IMAGES), 1, 10, FALSE);
    m_list.SetColumnWidth(0, BATCH_COLUMN_WIDTH);
    m_list.SetColumnWidth(1, BATCH_COLUMN_WIDTH);
    GetDlgItem(IDC_BATCH_DELETE)->EnableWindow(FALSE);
    GetDlgItem(IDC_BATCH_EDIT)->EnableWindow(FALSE);
    InsertPlaceholderRow(0);
    // AddEntry gives up when no row is selected, so the placeholder is selected to let the first
    // header click work.
    m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    if (m_btnBrowse.SubclassItem(IDC_BATCH_BROWSE, this))
        m_btnBrowse.SetBitmaps(BATCH_BROWSE_BITMAP, BATCH_BROWSE_BITMAP, 0);
    // The destination and the folders the file dialogs start in are the
    // process's current folder.
    std::error_code unread;
    // With the error code the call does not throw. If it fails, the destination set in the
    // constructor stays and the dialogs get no starting folder.
    const std::string current = std::filesystem::current_path(unread).string();
    if (!unread && !current.empty())
        m_destination = m_strOpFolder = m_strImageFolder = current;
    ShowDestination();
    if (auto *formats = static_cast<CComboBox *>(GetDlgItem(IDC_BATCH_FORMAT)); formats != nullptr) {
        formats->ResetContent();
        for (const auto &format : kBatchFormats) {
            // Only the part before the first '|' is shown; a text without one is shown whole.
            const std::string text = loadString(format.text);
            formats->AddString(text.substr(0, text.find('|')).c_str());
        }
        // The data exchange ran before these entries were added, so the selection has to be made
        // here.
        formats->SetCurSel(0);
    }
    return TRUE;
}

// The format and colour mode come from the members that the data exchange fills, so this is meant
// for after the dialog has closed with OK. Rows below the first may have one cell empty, so a
// reader of the table has to look at the presence flags too.
void CBatchAppendDialog::GetResults(std::string *destination, int16_t *format, int32_t *colorMode, int32_t *rows) const
{
    *destination = m_destination;
    *format = FormatNumber(m_nFormat);
    *colorMode = ColorModeNumber(m_nColorMode);
    *rows = m_nRows;
}

// Index 2 gives 10. An index outside the table, such as -1 for no selection, gives 1, the number
// of the first entry.
int16_t CBatchAppendDialog::FormatNumber(int index)
{
    return index >= 0 && index < int(std::size(kBatchFormats)) ? kBatchFormats[index].number : int16_t(1);
}

int32_t CBatchAppendDialog::ColorModeNumber(int index)
{
    return index >= 0 && index < int(std::size(kBatchColorModes)) ? kBatchColorModes[index] : 0;
}

// Cuts after the last slash or colon: "/a/b" and "a:b" both give "b". A path ending in a slash has
// no file name and gives an empty string.
std::string CBatchAppendDialog::FileNamePart(const std::string &path)
{
    if (!path.empty() && path.back() == '/')
        return std::string();
    const size_t cut = path.find_last_of("/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// ---- rows and cells

BOOL CBatchAppendDialog::RowHas(int row, int column) const
{
    // Rows outside the table hold nothing, so callers may ask without checking the index first.
    if (row < 0 || row >= BATCH_TABLE_ROWS)
        return FALSE;
    const BATCH_ROW &r = (*m_pTable)[size_t(row)];
    // Column 0 is the operation list, and any other number is read as the image.
    return (column == 0 ? r.opPresent : r.imagePresent) != 0;
}

// OK depends on the first row alone: both of its cells must be filled.
void CBatchAppendDialog::UpdateStart() { GetDlgItem(IDOK)->EnableWindow(RowHas(0, 0) && RowHas(0, 1)); }

void CBatchAppendDialog::SetCell(int row, int column, const std::string &path)
{
    if (row < 0 || row >= BATCH_TABLE_ROWS)
        return;
    m_list.SetItemText(row, column, FileNamePart(path).c_str());
    BATCH_ROW &r = (*m_pTable)[size_t(row)];
    int32_t &present = column == 0 ? r.opPresent : r.imagePresent;
    // The counts rise only when an empty cell is filled; replacing a path leaves them as they
    // were.
    if (present == 0) {
        present = 1;
        ++(column == 0 ? m_nOpCount : m_nImageCount);
    }
    (column == 0 ? r.opList : r.image) = path;
    UpdateStart();
    if (m_nOpCount == 0 && m_nImageCount == 0)
        return;
    GetDlgItem(IDC_BATCH_DELETE)->EnableWindow(TRUE);
    GetDlgItem(IDC_BATCH_EDIT)->EnableWindow(TRUE);
}

// Writes the table and the cell texts but adds no list item, so the caller inserts that first.
void CBatchAppendDialog::InsertRow(int row, const std::string &opText, const std::string &imageText)
{
    // Copies from the bottom up, so that each row is moved before it is overwritten: 48 to 49
    // first, the given row last.
    if (row <= BATCH_LAST_ROW - 1)
        for (int i = BATCH_LAST_ROW - 1; i >= row; --i)
            (*m_pTable)[size_t(i) + 1] = (*m_pTable)[size_t(i)];
    BATCH_ROW &r = (*m_pTable)[size_t(row)];
    // After the shift this row still holds the old entry's flags. Left set, they would keep
    // SetCell from counting the new cell.
    r.opPresent = r.imagePresent = 0;
    if (opText != BATCH_EMPTY_CELL)
        SetCell(row, 0, opText);
    else
        m_list.SetItemText(row, 0, BATCH_EMPTY_CELL);
    if (imageText != BATCH_EMPTY_CELL)
        SetCell(row, 1, imageText);
    else
        m_list.SetItemText(row, 1, BATCH_EMPTY_CELL);
    ++m_nRows;
}

// The placeholder exists in the list only; neither the table nor m_nRows knows of it.
void CBatchAppendDialog::InsertPlaceholderRow(int row)
{
    m_list.InsertItem(row, " ");
    m_list.SetItemText(row, 0, BATCH_PLACEHOLDER);
    m_list.SetItemText(row, 1, BATCH_PLACEHOLDER);
}

void CBatchAppendDialog::DeleteRow(int row)
{
    // The counts are lowered before the rows move up, while the flags still belong to the row
    // being deleted.
    if (RowHas(row, 0))
        --m_nOpCount;
    if (RowHas(row, 1))
        --m_nImageCount;
    if (row < BATCH_LAST_ROW)
        for (int i = row + 1; i <= BATCH_LAST_ROW; ++i)
            (*m_pTable)[size_t(i) - 1] = (*m_pTable)[size_t(i)];
    // Row 49 keeps what it held; the count says it is no row now.
    m_list.DeleteItem(row);
    --m_nRows;
    m_list.Invalidate();
    // The row below may have become the first one, so OK is judged again after the shift.
    UpdateStart();
    if (m_nOpCount == 0 && m_nImageCount == 0) {
        GetDlgItem(IDC_BATCH_DELETE)->EnableWindow(FALSE);
        GetDlgItem(IDC_BATCH_EDIT)->EnableWindow(FALSE);
    }
}

// Both results are written only when a row is selected; on FALSE the caller's values stay.
BOOL CBatchAppendDialog::FirstSelectedRow(int *row, int *column) const
{
    std::vector<DWORD> rows;
    int clicked = 0;
    if (!m_list.GetSelectedRows(rows, &clicked) || rows.empty())
        return FALSE;
    *row = int(rows.front());
    *column = clicked;
    return TRUE;
}

void CBatchAppendDialog::RefuseRow()
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->showFormattedMessage(BATCH_MSG_TOO_MANY, "50", nullptr, 0);
}

// ---- the list's notifications

void CBatchAppendDialog::OnClickList(NMHDR *, LRESULT *pResult)
{
    *pResult = 0;
    int row = 0, column = 0;
    if (!FirstSelectedRow(&row, &column))
        return;
    // A second click on the same cell edits it; the first one only remembers the cell.
    if (row == m_nLastRow && column == m_nLastColumn) {
        OnEdit();
    } else {
        m_nLastRow = row;
        m_nLastColumn = column;
    }
    m_list.Invalidate();
    GetDlgItem(IDC_BATCH_EDIT)->EnableWindow(TRUE);
    // Set after a possible edit, so a cell that was just filled already reads as one to edit, not
    // to add to.
    SetDlgItemText(IDC_BATCH_EDIT, loadString(RowHas(m_nLastRow, column) ? BATCH_STR_EDIT : BATCH_STR_ADD));
    GetDlgItem(IDC_BATCH_DELETE)->EnableWindow(RowHas(m_nLastRow, 0) || RowHas(m_nLastRow, 1));
}

void CBatchAppendDialog::OnDblClkList(NMHDR *, LRESULT *pResult)
{
    OnEdit();
    *pResult = 0;
}

void CBatchAppendDialog::OnColumnClickList(NMHDR *pNotifyStruct, LRESULT *pResult)
{
    const auto *list = reinterpret_cast<const NMLISTVIEW *>(pNotifyStruct);
    if (list != nullptr && list->iSubItem == 1)
        AddImage();
    else
        AddOperationList();
    *pResult = 0;
}

// ---- Edit, Delete, the header clicks

std::string CBatchAppendDialog::ChooseFile(int column, const char *title)
{
    // An image is chosen as File/Open chooses one: among the files of
    // every format read, and only a file that is there.
    int rows = 0;
    const std::string filter = column == 1 ? openImageFilter(&rows) : loadString(143) + std::string("|");
    const DWORD mustExist = column == 1 ? DWORD(OFN_FILEMUSTEXIST) : 0;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | mustExist, filter.c_str(),
                       this);
    // A reference, so that the folder of the chosen file is remembered for this column alone.
    // Cancelling leaves it unchanged and returns an empty string, which the callers take as
    // nothing chosen.
    std::string &folder = column == 1 ? m_strImageFolder : m_strOpFolder;
    if (!folder.empty())
        dialog.m_ofn.lpstrInitialDir = folder;
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return std::string();
    const std::string chosen = dialog.GetPathName();
    folder = batchFolderOf(chosen);
    return chosen;
}

void CBatchAppendDialog::OnEdit()
{
    int row = 0, column = 0;
    if (!FirstSelectedRow(&row, &column))
        return;
    // The placeholder is the row past the counted ones, row 0 of an empty
    // list included: a cell filled there makes it a row of the batch, with
    // a new placeholder below, so the count covers every row shown.
    const bool placeholder = row == m_nRows && !RowHas(row, 0) && !RowHas(row, 1);
    // The placeholder filled would need a new one past the table's end.
    if (placeholder && m_nRows >= BATCH_LAST_ROW) {
        // Refused before the file dialog opens, so nobody picks a file that cannot be placed.
        RefuseRow();
        return;
    }
    const std::string chosen = ChooseFile(column, column == 1 ? "Edit Image" : "Select Op");
    if (!chosen.empty()) {
        if (placeholder) {
            // In an empty list, row 0 becomes the first counted row and a new placeholder goes to
            // row 1, which again equals m_nRows.
            InsertPlaceholderRow(row + 1);
            ++m_nRows;
        }
        SetCell(row, column, chosen);
        // The other cell may still show the placeholder's text; 1 - column turns 0 into 1 and 1
        // into 0.
        if (!RowHas(row, 1 - column))
            m_list.SetItemText(row, 1 - column, BATCH_EMPTY_CELL);
        SetDlgItemText(IDC_BATCH_EDIT, loadString(BATCH_STR_EDIT));
    }
    if (m_nRows == 0 && RowHas(0, 0) && RowHas(0, 1)) {
        InsertPlaceholderRow(1);
        ++m_nRows;
    }
}

void CBatchAppendDialog::OnDelete()
{
    if (m_nRows <= 0)
        return;
    int row = 0, column = 0;
    // The row at m_nRows is the placeholder. Deleting it would lower the count for a row that was
    // never counted.
    if (!FirstSelectedRow(&row, &column) || row == m_nRows)
        return;
    DeleteRow(row);
}

void CBatchAppendDialog::AddEntry(int column)
{
    if (m_nRows > BATCH_LAST_ROW - 1) {
        RefuseRow();
        return;
    }
    int row = 0, clicked = 0;
    if (!FirstSelectedRow(&row, &clicked))
        return;
    const std::string chosen = ChooseFile(column, column == 1 ? "Images" : "Add Op");
    if (chosen.empty())
        return;
    // A new row is made when the first row already has this column or the other column is empty
    // throughout. In an empty list a first operation list makes a row, a first image then
    // completes that row, and a second image makes another.
    const int otherCount = column == 0 ? m_nImageCount : m_nOpCount;
    if (RowHas(0, column) || otherCount == 0) {
        // The item goes in at the selected row and pushes that row down, matching the shift
        // InsertRow makes in the table.
        m_list.InsertItem(row, " ");
        if (column == 0)
            InsertRow(row, chosen, BATCH_EMPTY_CELL);
        else
            InsertRow(row, BATCH_EMPTY_CELL, chosen);
    } else {
        SetCell(0, column, chosen);
    }
    if (m_nRows == 0 && RowHas(0, 0) && RowHas(0, 1)) {
        InsertPlaceholderRow(1);
        ++m_nRows;
    }
    SetDlgItemText(IDC_BATCH_EDIT, loadString(BATCH_STR_EDIT));
}

void CBatchAppendDialog::AddOperationList() { AddEntry(0); }

void CBatchAppendDialog::AddImage() { AddEntry(1); }

void CBatchAppendDialog::ShowDestination() { SetDlgItemText(IDC_BATCH_DESTINATION, m_destination.c_str()); }

void CBatchAppendDialog::OnBrowse()
{
    CFolderDialog dialog("Select", m_destination.c_str(), this);
    // Cancelling keeps the old destination, which is then simply shown again.
    if (dialog.DoModal() == IDOK)
        m_destination = dialog.GetFolderPath();
    ShowDestination();
}
