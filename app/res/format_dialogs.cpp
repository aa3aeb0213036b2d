// The dialog templates of the file-format dialogs (app/panels/format_dialogs/):
// "Save As GIF", "Save As JPEG", the save and import option dialogs and the
// open dialog with its preview.
#include "app/res/dialog_templates.h"

#include <iterator>

namespace {

// WS_GROUP opens a radio group that runs in array order up to the next item with WS_GROUP, and an
// auto radio button clears the others in its group. The first radio of a set therefore takes this
// style and the rest take kRadio. With WS_GROUP on every button, each would be a group of one and
// several could be checked together.
constexpr uint32_t kRadioFirst = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr uint32_t kRadio = BS_AUTORADIOBUTTON;
// There is no WS_GROUP here, so a check box placed after radio buttons has to add it, as 2190 in
// the TIFF dialog does, to close their group.
constexpr uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// ES_NUMBER is not part of this style, so the control accepts any character and the text has to be
// checked when it is read. That also lets the file type, creator and file name fields use it.
constexpr uint32_t kNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// UDS_SETBUDDYINT writes the position into the buddy edit, and UDS_NOTHOUSANDS keeps 1200 from
// appearing as "1,200". UDS_AUTOBUDDY is absent, so standing next to an edit in the array does not
// pair the two; the buddy has to be assigned at run time.
constexpr uint32_t kSpin = UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS;
constexpr uint32_t kPreview = SS_BITMAP;
// For a drop-down list the item's height covers the opened list, not just the closed box. Heights
// such as 80 or 90 are therefore intended, even where they run over the items below.
constexpr uint32_t kComboList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// DS_SETFONT belongs with the face name and point size given in each template, since a standard
// dialog template carries a font only when this bit is set.
constexpr uint32_t kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Identifiers 1 and 2 are IDOK and IDCANCEL, which the dialog manager also sends for Enter and
// Esc. WS_GROUP on OK closes a radio group that ends just before the row. There is no trailing
// comma, so the place of use supplies it.
#define OK_CANCEL_APPLY(y)                                                                                     \
    {WC_BUTTON, 1, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 7, (y), 44, 14},                          \
    {WC_BUTTON, 2, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 55, (y), 44, 14},                                    \
    {WC_BUTTON, 2192, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 103, (y), 44, 14}

// Each up-down starts where its edit ends: 32 + 26 = 58 for the frame and 110 + 28 = 138 for the
// colors. A label's mnemonic moves the focus to the next control that can take it, so a label must
// stay directly before its edit. The swatch 2040 needs SS_NOTIFY to report clicks to the dialog.
constexpr DLG_ITEM_TEMPLATE kGifItems[] = {
    {WC_STATIC, IDC_STATIC, "Original:", SS_LEFT, 7, 4, 68, 8},
    {WC_STATIC, 1116, "", kPreview, 7, 13, 68, 64},
    {WC_STATIC, IDC_STATIC, "Color Range Preview:", SS_LEFT, 81, 4, 68, 8},
    {WC_STATIC, 1115, "", kPreview, 81, 13, 68, 64},
    {WC_STATIC, IDC_STATIC, "&Frame", SS_LEFT, 7, 83, 24, 8},
    {WC_EDIT, 2318, "", kNumber, 32, 81, 26, 12},
    {UPDOWN_CLASS, 2319, "", kSpin, 58, 81, 10, 12},
    {WC_STATIC, 1215, "Static", SS_LEFT, 72, 83, 80, 8},
    {WC_BUTTON, IDC_STATIC, "Transparency:", BS_GROUPBOX, 7, 96, 70, 56},
    {WC_BUTTON, 2217, "&Enabled", kCheck, 12, 106, 60, 10},
    {WC_STATIC, 2040, "", SS_NOTIFY | SS_SUNKEN, 12, 120, 16, 16},
    {WC_STATIC, 2229, "Web Page \nBackground\nColor", SS_LEFT, 32, 118, 44, 26},
    {WC_BUTTON, IDC_STATIC, "Interlacing:", BS_GROUPBOX, 81, 96, 68, 24},
    {WC_BUTTON, 1250, "E&nabled", kCheck, 86, 106, 60, 10},
    {WC_STATIC, IDC_STATIC, "&Colors:", SS_LEFT, 81, 128, 28, 8},
    {WC_EDIT, 1213, "", kNumber, 110, 126, 28, 12},
    {UPDOWN_CLASS, 1214, "", kSpin, 138, 126, 10, 12},
    OK_CANCEL_APPLY(158),
};

// The four quality buttons have consecutive identifiers in rising order, 1216 to 1219. WS_GROUP on
// the "Frame" label closes their group, so that the frame edit and its up-down do not belong to
// it.
constexpr DLG_ITEM_TEMPLATE kJpegItems[] = {
    {WC_STATIC, IDC_STATIC, "Original:", SS_LEFT, 7, 4, 68, 8},
    {WC_STATIC, 1116, "", kPreview, 7, 13, 68, 64},
    {WC_STATIC, IDC_STATIC, "Compression Preview:", SS_LEFT, 81, 4, 68, 8},
    {WC_STATIC, 1115, "", kPreview, 81, 13, 68, 64},
    {WC_BUTTON, IDC_STATIC, "JPEG Image Quality:", BS_GROUPBOX, 7, 82, 142, 26},
    {WC_BUTTON, 1216, "&Low", kRadioFirst, 12, 93, 32, 10},
    {WC_BUTTON, 1217, "&Medium", kRadio, 44, 93, 36, 10},
    {WC_BUTTON, 1218, "&High", kRadio, 82, 93, 30, 10},
    {WC_BUTTON, 1219, "&Best", kRadio, 114, 93, 30, 10},
    {WC_STATIC, IDC_STATIC, "Frame", SS_LEFT | WS_GROUP, 7, 116, 24, 8},
    {WC_EDIT, 2318, "", kNumber, 32, 114, 26, 12},
    {UPDOWN_CLASS, 2319, "", kSpin, 58, 114, 10, 12},
    OK_CANCEL_APPLY(136),
};

// There are two independent radio sets here, 2189 with 2191 and 2294 to 2296. The identifier of
// the LZW check box, 2190, lies between the two byte order buttons, so code that walks the range
// 2189 to 2191 meets it as well.
constexpr DLG_ITEM_TEMPLATE kTiffItems[] = {
    {WC_BUTTON, IDC_STATIC, "Byte order:", BS_GROUPBOX, 7, 4, 80, 40},
    {WC_BUTTON, 2189, "&PC", kRadioFirst, 14, 15, 60, 10},
    {WC_BUTTON, 2191, "&Macintosh", kRadio, 14, 28, 60, 10},
    {WC_BUTTON, 2190, "&LZW Compression", kCheck | WS_GROUP, 94, 15, 80, 10},
    {WC_BUTTON, 2294, "&Save selected Lens/es", kRadioFirst, 14, 52, 110, 10},
    {WC_BUTTON, 2295, "Save all &Lenses", kRadio, 14, 65, 110, 10},
    {WC_BUTTON, 2296, "Do &not save any Lenses", kRadio, 14, 78, 110, 10},
    OK_CANCEL_APPLY(96),
};

// The second kRadioFirst, on 2288, separates the two columns. Choosing "Overlay Only" thus leaves
// the chosen bit depth alone.
constexpr DLG_ITEM_TEMPLATE kTargaItems[] = {
    {WC_BUTTON, 2127, "&16 bits", kRadioFirst, 14, 8, 50, 10},
    {WC_BUTTON, 2128, "&24 bits", kRadio, 14, 21, 50, 10},
    {WC_BUTTON, 2129, "&32 bits", kRadio, 14, 34, 50, 10},
    {WC_BUTTON, 2288, "&Overlay Only", kRadioFirst, 80, 8, 64, 10},
    {WC_BUTTON, 2289, "With &Background", kRadio, 80, 21, 70, 10},
    OK_CANCEL_APPLY(52),
};

// The button row is written out because this dialog has no Apply and places OK at 80. WS_GROUP on
// the combo box 1051 closes the interleaving pair. The width, height and resolution edits are
// read-only and have no WS_TABSTOP, so Tab passes over them.
constexpr DLG_ITEM_TEMPLATE kSaveRawItems[] = {
    {WC_STATIC, IDC_STATIC, "File &Type:", SS_LEFT, 7, 8, 40, 8},
    {WC_EDIT, 2115, "", kNumber, 50, 6, 40, 12},
    {WC_STATIC, IDC_STATIC, "&Creator:", SS_LEFT, 96, 8, 34, 8},
    {WC_EDIT, 2116, "", kNumber, 132, 6, 40, 12},
    {WC_STATIC, IDC_STATIC, "&Header Size:", SS_LEFT, 7, 26, 44, 8},
    {WC_EDIT, 2122, "", kNumber, 52, 24, 34, 12},
    {UPDOWN_CLASS, 2123, "", kSpin, 86, 24, 10, 12},
    {WC_BUTTON, 2117, "&Interleaved (Normal)", kRadioFirst, 7, 42, 90, 10},
    {WC_BUTTON, 2118, "&Non-Interleaved", kRadio, 100, 42, 80, 10},
    {WC_COMBOBOX, 1051, "", kComboList | WS_GROUP, 7, 58, 60, 80},
    {WC_STATIC, IDC_STATIC, "Width:", SS_LEFT, 7, 78, 30, 8},
    {WC_EDIT, 2119, "", ES_READONLY | WS_BORDER, 40, 76, 50, 12},
    {WC_STATIC, IDC_STATIC, "Height:", SS_LEFT, 96, 78, 30, 8},
    {WC_EDIT, 2120, "", ES_READONLY | WS_BORDER, 128, 76, 50, 12},
    {WC_STATIC, IDC_STATIC, "Resolution:", SS_LEFT, 7, 94, 40, 8},
    {WC_EDIT, 2121, "", ES_READONLY | WS_BORDER, 50, 92, 50, 12},
    {WC_BUTTON, 1, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 112, 44, 14},
    {WC_BUTTON, 2, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 130, 112, 44, 14},
};

// The format buttons run 2303, 2311, 2304, 2312 from top to bottom, so subtracting the first
// identifier does not give the row. The depth identifiers 2305 to 2310 lie inside that span but do
// follow their order on screen: 2308 is the fourth, 16 bit.
constexpr DLG_ITEM_TEMPLATE kBmpItems[] = {
    {WC_BUTTON, IDC_STATIC, "File Format", BS_GROUPBOX, 7, 4, 100, 62},
    {WC_BUTTON, 2303, "&Windows (no compress)", kRadioFirst, 12, 14, 92, 10},
    {WC_BUTTON, 2311, "Windows (&RLE compress)", kRadio, 12, 26, 92, 10},
    {WC_BUTTON, 2304, "&OS2 version 1.x", kRadio, 12, 38, 92, 10},
    {WC_BUTTON, 2312, "O&S2 version 2.x", kRadio, 12, 50, 92, 10},
    {WC_BUTTON, IDC_STATIC, "Depth", BS_GROUPBOX | WS_GROUP, 112, 4, 60, 86},
    {WC_BUTTON, 2305, " &1 bit", kRadioFirst, 118, 14, 50, 10},
    {WC_BUTTON, 2306, " &4 bit", kRadio, 118, 26, 50, 10},
    {WC_BUTTON, 2307, " &8 bit", kRadio, 118, 38, 50, 10},
    {WC_BUTTON, 2308, "1&6 bit", kRadio, 118, 50, 50, 10},
    {WC_BUTTON, 2309, "&24 bit", kRadio, 118, 62, 50, 10},
    {WC_BUTTON, 2310, "&32 bit", kRadio, 118, 74, 50, 10},
    OK_CANCEL_APPLY(96),
};

// The identifiers for 1, 4, 8 and 24 bits are 2299, 1205, 1206 and 2298. They form no range, so
// each one has to be matched to its depth by name.
constexpr DLG_ITEM_TEMPLATE kBitsItems[] = {
    {WC_BUTTON, IDC_STATIC, "BitsPerPixel", BS_GROUPBOX, 7, 4, 140, 26},
    {WC_BUTTON, 2299, "&1", kRadioFirst, 14, 15, 24, 10},
    {WC_BUTTON, 1205, "&4", kRadio, 46, 15, 24, 10},
    {WC_BUTTON, 1206, "&8", kRadio, 78, 15, 24, 10},
    {WC_BUTTON, 2298, "&24", kRadio, 110, 15, 30, 10},
    OK_CANCEL_APPLY(38),
};

// The size field 2199 has its own identifier, unlike its label, because IDC_STATIC is shared by
// many items and cannot single one out. It shows 0 until its text is set.
constexpr DLG_ITEM_TEMPLATE kPhotoCdItems[] = {
    {WC_BUTTON, IDC_STATIC, " &Resolution: ", BS_GROUPBOX, 7, 4, 110, 30},
    {WC_COMBOBOX, 2198, "", kComboList, 14, 15, 96, 90},
    {WC_STATIC, IDC_STATIC, "Size On Disk(KB)", SS_LEFT, 7, 40, 60, 8},
    {WC_STATIC, 2199, "0", SS_LEFT, 70, 40, 40, 8},
    {WC_BUTTON, 1, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 124, 6, 44, 14},
    {WC_BUTTON, 2, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 124, 24, 44, 14},
};

// The up-down identifiers follow no fixed offset from their edits: 1056 goes with 1064, 1057 with
// 1065, 1058 with 1050 and 2122 with 2123. Tab follows array order, so the combo box 1051 comes
// after the resolution although it stands beside the width. Identifiers 1051, 2122 and 2123 are
// also used in the "Save As RAW" dialog, whereas interleaving is a single check box here.
constexpr DLG_ITEM_TEMPLATE kRawImportItems[] = {
    {WC_STATIC, IDC_STATIC, " Open as a Raw file using: ", SS_LEFT, 7, 4, 120, 8},
    {WC_STATIC, IDC_STATIC, "&Width:", SS_LEFT, 7, 18, 34, 8},
    {WC_EDIT, 1056, "", kNumber, 44, 16, 40, 12},
    {UPDOWN_CLASS, 1064, "", kSpin, 84, 16, 10, 12},
    {WC_STATIC, IDC_STATIC, "H&eight:", SS_LEFT, 7, 34, 34, 8},
    {WC_EDIT, 1057, "", kNumber, 44, 32, 40, 12},
    {UPDOWN_CLASS, 1065, "", kSpin, 84, 32, 10, 12},
    {WC_STATIC, IDC_STATIC, "&Resolution:", SS_LEFT, 7, 50, 36, 8},
    {WC_EDIT, 1058, "", kNumber, 44, 48, 40, 12},
    {UPDOWN_CLASS, 1050, "", kSpin, 84, 48, 10, 12},
    {WC_COMBOBOX, 1051, "", kComboList, 100, 16, 56, 80},
    {WC_STATIC, IDC_STATIC, "&Channels:", SS_LEFT, 7, 68, 36, 8},
    {WC_COMBOBOX, 1335, "", kComboList, 44, 66, 40, 80},
    {WC_STATIC, IDC_STATIC, "&Header Size:", SS_LEFT, 7, 86, 44, 8},
    {WC_EDIT, 2122, "", kNumber, 52, 84, 34, 12},
    {UPDOWN_CLASS, 2123, "", kSpin, 86, 84, 10, 12},
    {WC_BUTTON, 2125, "&Interleaved (Normal)", kCheck, 7, 102, 90, 10},
    {WC_BUTTON, 1, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 112, 100, 44, 14},
    {WC_BUTTON, 2, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 112, 118, 44, 14},
};

// The open dialog with its preview: the folder, its files, the name, the
// kinds, and beside them the preview with the picture's size and its
// overlay flag.
constexpr DLG_ITEM_TEMPLATE kFilePreviewItems[] = {
    {WC_STATIC, IDC_STATIC, "Look in:", SS_LEFT, 7, 6, 30, 8},
    {WC_STATIC, 1088, "", SS_LEFTNOWORDWRAP | SS_SUNKEN, 40, 5, 150, 10},
    {WC_LISTBOX, 1120, "", LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 18, 183, 98},
    {WC_STATIC, IDC_STATIC, "File &name:", SS_LEFT, 7, 122, 38, 8},
    {WC_EDIT, 1152, "", kNumber, 48, 120, 142, 12},
    {WC_STATIC, IDC_STATIC, "Files of &type:", SS_LEFT, 7, 138, 40, 8},
    {WC_COMBOBOX, 1136, "", kComboList, 48, 136, 142, 80},
    {WC_STATIC, 123, "Preview:", SS_LEFT, 200, 6, 110, 8},
    {WC_STATIC, 1119, "", SS_BITMAP, 200, 18, 88, 82},
    {WC_BUTTON, 2285, "O&verlay", kCheck, 200, 104, 60, 10},
    {WC_BUTTON, 1, "&Open", BS_DEFPUSHBUTTON | WS_TABSTOP, 200, 120, 50, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 254, 120, 50, 14},
};

#undef OK_CANCEL_APPLY

// For the dialogs that use OK_CANCEL_APPLY the height is the row's y plus 20: 158 gives 178 for
// GIF and 52 gives 72 for Targa. Move the row and the height has to follow. std::size keeps each
// item count in step with its array. The rows are not sorted by identifier.
constexpr DLG_TEMPLATE kFormatTemplates[] = {
    {5083, "Save As GIF", kDialogStyle, 0, 0, 156, 178, "MS Sans Serif", 8, kGifItems, std::size(kGifItems)},
    {5084, "Save As JPEG", kDialogStyle, 0, 0, 156, 156, "MS Sans Serif", 8, kJpegItems, std::size(kJpegItems)},
    {6354, "TIFF", kDialogStyle, 0, 0, 180, 116, "MS Sans Serif", 8, kTiffItems, std::size(kTiffItems)},
    {6319, "Targa", kDialogStyle, 0, 0, 160, 72, "MS Sans Serif", 8, kTargaItems, std::size(kTargaItems)},
    {6309, "Save As RAW", kDialogStyle, 0, 0, 182, 132, "MS Sans Serif", 8, kSaveRawItems,
     std::size(kSaveRawItems)},
    {6436, "BMP Option", kDialogStyle, 0, 0, 180, 116, "MS Sans Serif", 8, kBmpItems, std::size(kBmpItems)},
    {6435, "Dialog", kDialogStyle, 0, 0, 154, 58, "MS Sans Serif", 8, kBitsItems, std::size(kBitsItems)},
    {6384, "Photo CD Resolution", kDialogStyle, 0, 0, 176, 54, "MS Sans Serif", 8, kPhotoCdItems,
     std::size(kPhotoCdItems)},
    {6311, "Raw", kDialogStyle, 0, 0, 164, 138, "MS Sans Serif", 8, kRawImportItems, std::size(kRawImportItems)},
    {20487, "Open", kDialogStyle, 0, 0, 312, 156, "MS Sans Serif", 8, kFilePreviewItems,
     std::size(kFilePreviewItems)},
};

} // namespace

// A const object at namespace scope has internal linkage by default. This prior declaration makes
// the set visible to other source files.
extern const DLG_TEMPLATE_SET dialogSet_format_dialogs;
// The set refers to the tables above instead of holding its own dialogs, which works because they
// have static storage and last as long as the program.
const DLG_TEMPLATE_SET dialogSet_format_dialogs = {kFormatTemplates, std::size(kFormatTemplates)};
