// The dialog templates of app/libraries: the Lens Library page (30725) and
// the Animation Library page (30726) of the arts sheet, and the batch
// operation-list dialog (6280).
#include "app/res/dialog_templates.h"

namespace {

constexpr uint32_t kLibraryPage = WS_CHILD | DS_SETFONT;
constexpr uint32_t kLibraryPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint32_t kLibraryDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr uint32_t kLibraryStrip = SS_SUNKEN;
// The list view's report style, owner-drawn rows, shared image lists, the
// selection always shown, no label wrap (afx_list.h's LVS_ values).
constexpr uint32_t kBatchList = 0x0001 | 0x0400 | 0x0040 | 0x0008 | 0x0080 | WS_BORDER | WS_TABSTOP;

// 30725: the folder, its combo and Browse; Size, Apply, Extract; the strip
// and the recycle bin.
const DLG_ITEM_TEMPLATE lensLibraryItems[] = {
    {WC_EDIT, 2195, "", ES_READONLY | ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER, 4, 4, 150, 12},
    {WC_COMBOBOX, 2176, "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 158, 4, 100, 80},
    {WC_BUTTON, 2175, "&Browse...", kLibraryPush, 262, 3, 44, 14},
    {WC_BUTTON, 1026, "&Size", kLibraryPush, 310, 3, 40, 14},
    {WC_BUTTON, 2166, "&Apply", kLibraryDefault, 310, 20, 40, 14},
    {WC_BUTTON, 2168, "&Extract", kLibraryPush, 310, 37, 40, 14},
    {WC_STATIC, 1247, "", kLibraryStrip, 4, 20, 270, 86},
    {WC_STATIC, 1249, "#6251", SS_BITMAP | SS_CENTERIMAGE | SS_NOTIFY, 280, 70, 26, 26},
};

// 30726: Look in, the file combo and Browse; Select All, Size and Import;
// the keyframe strip and the recycle bin.
const DLG_ITEM_TEMPLATE animationLibraryItems[] = {
    {WC_BUTTON, 2192, "&Look in:", kLibraryPush, 4, 3, 36, 14},
    {WC_COMBOBOX, 2253, "", CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 44, 4, 170, 80},
    {WC_BUTTON, 2175, "&Browse...", kLibraryPush, 218, 3, 44, 14},
    {WC_BUTTON, 2147, "Select &All", kLibraryPush, 266, 3, 40, 14},
    {WC_BUTTON, 1026, "&Size", kLibraryPush, 310, 3, 40, 14},
    {WC_BUTTON, 2166, "&Import", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 310, 20, 40, 30},
    {WC_STATIC, 1247, "", kLibraryStrip, 4, 20, 270, 86},
    {WC_STATIC, 1249, "#6251", SS_BITMAP | SS_CENTERIMAGE | SS_NOTIFY, 280, 70, 26, 26},
};

// 6280: the list of operation lists and images, the output format, the
// colour mode and the destination.
const DLG_ITEM_TEMPLATE batchAppendItems[] = {
    {WC_BUTTON, 1, "&Start", kLibraryDefault, 189, 17, 50, 14},
    {WC_BUTTON, 2, "Cancel", kLibraryPush, 189, 35, 50, 14},
    {WC_BUTTON, 1304, "&Edit...", kLibraryPush, 189, 53, 50, 13},
    {WC_BUTTON, 1013, "&Delete", kLibraryPush, 189, 70, 50, 13},
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 4, 0, 241, 153},
    {WC_LISTVIEW, 1021, "List1", kBatchList, 8, 7, 176, 143},
    {WC_STATIC, IDC_STATIC, "Output &Format:", SS_LEFT, 18, 160, 50, 8},
    {WC_COMBOBOX, 2110, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 19, 170, 117, 68},
    {WC_STATIC, IDC_STATIC, "Color &Mode:", SS_LEFT, 156, 160, 39, 8},
    {WC_COMBOBOX, 2111, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 156, 170, 69,
     68},
    {WC_STATIC, IDC_STATIC, "Destination:", SS_LEFT, 19, 192, 38, 8},
    {WC_BUTTON, 2109, "&Browse...", kLibraryPush, 17, 202, 35, 12},
    {WC_STATIC, 2108, " ", SS_LEFT, 57, 204, 178, 8},
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 3, 152, 242, 69},
};

const DLG_TEMPLATE libraryTemplates[] = {
    {30725, "Lens Library", kLibraryPage, 0, 0, 355, 111, "Tahoma", 8, lensLibraryItems,
     sizeof lensLibraryItems / sizeof lensLibraryItems[0]},
    {30726, "Animation Library", kLibraryPage, 0, 0, 353, 111, "Tahoma", 8, animationLibraryItems,
     sizeof animationLibraryItems / sizeof animationLibraryItems[0]},
    {6280, "Batch \"Operation List Append\"", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0,
     248, 223, "Tahoma", 8, batchAppendItems, sizeof batchAppendItems / sizeof batchAppendItems[0]},
};

} // namespace

extern const DLG_TEMPLATE_SET dialogSet_library_dialogs;
const DLG_TEMPLATE_SET dialogSet_library_dialogs = {libraryTemplates,
                                                    sizeof libraryTemplates / sizeof libraryTemplates[0]};
