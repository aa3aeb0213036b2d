// CBatchAppendDialog: builds the batch of the batch conversion: a two-column
// list of operation-list files ("Operations") and images ("Images"), the
// output format, the colour mode and the destination folder.  It edits the
// caller's table of 50 rows and hands back the destination, a format
// number, a colour-mode number and the row count; it performs nothing.
//
// The first operation list and the first image pair up in row 0; later
// entries come in as rows of their own at the selected row (header clicks),
// and Edit (a second click on a cell, or a double click) fills or replaces
// one cell.  The list's last row is the placeholder ("+++") a new entry
// is edited into; the row count is that of every row above it, which is
// what the batch takes and what Delete can remove.  The list never holds more rows than the table: a row
// that would be the 51st, by a header click or by editing the placeholder,
// gives message 4603 instead.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/afx/afx_image.h"
#include "app/controls/bitmap_buttons.h"
#include "app/controls/column_list.h"

#include <array>
#include <cstdint>
#include <string>

struct BATCH_ROW {
    std::string opList;
    std::string image;
    int32_t opPresent = 0;
    int32_t imagePresent = 0;
};
constexpr int BATCH_TABLE_ROWS = 50;
using BATCH_TABLE = std::array<BATCH_ROW, BATCH_TABLE_ROWS>;

enum : UINT {
    IDD_BATCH_APPEND = 6280,
    IDC_BATCH_LIST = 1021,
    IDC_BATCH_EDIT = 1304,
    IDC_BATCH_DELETE = 1013,
    IDC_BATCH_BROWSE = 2109,
    IDC_BATCH_DESTINATION = 2108,
    IDC_BATCH_FORMAT = 2110,
    IDC_BATCH_COLOR_MODE = 2111,
};

class CBatchAppendDialog : public CDialog {
    DECLARE_DYNAMIC(CBatchAppendDialog)
public:
    // Over the caller's table: both flags of every row cleared.
    explicit CBatchAppendDialog(BATCH_TABLE *pTable, CWnd *pParent = nullptr);
    ~CBatchAppendDialog() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    // After IDOK: the destination, the format and colour-mode numbers and
    // the number of rows.
    void GetResults(std::string *destination, int16_t *format, int32_t *colorMode, int32_t *rows) const;

    // The batch conversion's numbers of a format entry and a colour mode.
    static int16_t FormatNumber(int index);
    static int32_t ColorModeNumber(int index);
    // The text after the last '/' (or ':'); empty for a path ending in '/'.
    static std::string FileNamePart(const std::string &path);

    void OnClickList(NMHDR *pNotifyStruct, LRESULT *pResult);
    void OnDblClkList(NMHDR *pNotifyStruct, LRESULT *pResult);
    void OnColumnClickList(NMHDR *pNotifyStruct, LRESULT *pResult);
    void OnEdit();
    void OnDelete();
    void OnBrowse();

    // For tests.
    int GetRowCount() const { return m_nRows; }
    int GetOpCount() const { return m_nOpCount; }
    int GetImageCount() const { return m_nImageCount; }
    CColumnList &GetList() { return m_list; }
    const std::string &GetDestination() const { return m_destination; }

protected:
    void SetCell(int row, int column, const std::string &path);
    void InsertRow(int row, const std::string &opText, const std::string &imageText);
    void InsertPlaceholderRow(int row);
    void DeleteRow(int row);
    void AddOperationList();
    void AddImage();
    void AddEntry(int column);
    // The file chosen for the column, or empty when the dialog was
    // cancelled; the column's folder is remembered.
    std::string ChooseFile(int column, const char *title);
    BOOL RowHas(int row, int column) const;
    BOOL FirstSelectedRow(int *row, int *column) const;
    void UpdateStart();
    void RefuseRow();
    void ShowDestination();

    BATCH_TABLE *m_pTable;
    int m_nRows = 0;
    CImageList m_imageList;
    CColumnList m_list;
    int m_nOpCount = 0;
    int m_nImageCount = 0;
    int m_nLastRow = -99;
    int m_nLastColumn = -99;
    CBitmapToggleButton m_btnBrowse;
    std::string m_destination;
    std::string m_strOpFolder;
    std::string m_strImageFolder;
    int m_nColorMode = 0;
    int m_nFormat = 0;

    DECLARE_MESSAGE_MAP()
};
