// Dialog templates: Single Channel and Replace Text (app/panels/dialogs),
// and Unsharp Mask (app/effect_dialogs).
#include "app/res/dialog_templates.h"

#include <iterator>

namespace {

// Holds the constant data for a channel picker, a sharpening effect and a text replacement dialog.
// Each item array is paired with its ID, caption, style and size in channelSharpenTemplates, and
// dialogSet_channel_sharpen_dialogs exports that table with its length. Control IDs are unique
// within one dialog only: 1006 is the Saturation button in the first and an edit field in the
// last, so an ID means something only together with its dialog. The order of rows sets the tab
// order and the radio groups.
constexpr uint32_t kChannelStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// Has no WS_TABSTOP: the first button of a group adds it together with WS_GROUP, so Tab stops once
// per group and the arrow keys do the rest. In Single Channel, WS_GROUP on the OK button closes
// the group that Red opens.
constexpr uint32_t kChannelRadio = BS_AUTORADIOBUTTON;
// Right-aligned, and without ES_NUMBER, so the control itself accepts any character and the text
// has to be checked when it is read. Of the three spin controls beside these edits, the one for
// Radius lacks UDS_SETBUDDYINT, so it does not write its position into the edit as the other two
// can.
constexpr uint32_t kSharpenNumber = ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP;

// 6326: 138 x 149 units; Red starts the channel buttons' group, disabled
// until "Single Channel" is chosen.
const DLG_ITEM_TEMPLATE singleChannelItems[] = {
    {WC_BUTTON, IDC_STATIC, "Channel Selection:", BS_GROUPBOX, 4, 4, 130, 118},
    {WC_BUTTON, 310, "&All Channels", kChannelRadio | WS_GROUP | WS_TABSTOP, 10, 16, 70, 10},
    {WC_BUTTON, 311, "Single &Channel", kChannelRadio, 10, 30, 70, 10},
    {WC_BUTTON, IDC_STATIC, "RGB", BS_GROUPBOX, 10, 44, 56, 72},
    {WC_BUTTON, 312, "&Red", kChannelRadio | WS_GROUP | WS_TABSTOP | WS_DISABLED, 16, 56, 44, 10},
    {WC_BUTTON, 313, "&Green", kChannelRadio, 16, 74, 44, 10},
    {WC_BUTTON, 314, "&Blue", kChannelRadio, 16, 92, 44, 10},
    {WC_BUTTON, IDC_STATIC, "HSB", BS_GROUPBOX, 72, 44, 56, 72},
    {WC_BUTTON, 1005, "&Hue", kChannelRadio, 78, 56, 48, 10},
    {WC_BUTTON, 1006, "&Saturation", kChannelRadio, 78, 74, 48, 10},
    {WC_BUTTON, 1007, "Bright&ness", kChannelRadio, 78, 92, 48, 10},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 16, 128, 50, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 72, 128, 50, 14},
};

// 6278: the Before and After previews, the three parameters, the opacity
// and the buttons of an effect dialog.
const DLG_ITEM_TEMPLATE unsharpMaskItems[] = {
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 3, 154, 93},
    {WC_STATIC, IDC_STATIC, "Before:", SS_LEFT, 13, 11, 40, 8},
    {WC_STATIC, 1116, "", SS_BLACKFRAME, 13, 20, 59, 60},
    {WC_STATIC, IDC_STATIC, "After:", SS_LEFT, 96, 11, 40, 8},
    {WC_STATIC, 1115, "", SS_BLACKFRAME, 96, 20, 59, 60},
    {WC_BUTTON, 2192, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 13, 80, 15, 15},
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 56},
    {WC_STATIC, IDC_STATIC, "&Sharpness:", SS_LEFT, 12, 108, 50, 8},
    {WC_EDIT, 1204, "", kSharpenNumber, 72, 106, 30, 12},
    {UPDOWN_CLASS, 1205, "", UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 102, 106, 10, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 116, 108, 30, 8},
    {WC_STATIC, IDC_STATIC, "&Radius:", SS_LEFT, 12, 124, 50, 8},
    {WC_EDIT, 1206, "", kSharpenNumber, 72, 122, 30, 12},
    {UPDOWN_CLASS, 1207, "", UDS_ARROWKEYS | UDS_ALIGNRIGHT, 102, 122, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 116, 124, 30, 8},
    {WC_STATIC, IDC_STATIC, "&Threshold:", SS_LEFT, 12, 140, 50, 8},
    {WC_EDIT, 1096, "", kSharpenNumber, 72, 138, 30, 12},
    {UPDOWN_CLASS, 1209, "", UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 102, 138, 10, 12},
    {WC_STATIC, IDC_STATIC, "Levels", SS_LEFT, 116, 140, 30, 8},
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 156, 154, 27},
    {WC_STATIC, IDC_STATIC, "&Opacity:", SS_LEFT, 12, 166, 28, 8},
    {WC_EDIT, 1070, "", kSharpenNumber, 40, 164, 18, 12},
    {WC_STATIC, 1068, "", SS_BLACKFRAME, 61, 167, 84, 5},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 149, 166, 8, 8},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 29, 190, 40, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 74, 190, 40, 14},
    {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 119, 190, 40, 14},
};

// Lets the user pick from the list but not type. The font list 110 is built from CBS_DROPDOWN
// instead, so there a name can also be typed.
constexpr uint32_t kReplaceList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Left-aligned, unlike kSharpenNumber, and likewise without ES_NUMBER, so letters can be typed
// into it.
constexpr uint32_t kReplaceNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// UDS_SETBUDDYINT makes the control write its position into its buddy edit, and UDS_NOTHOUSANDS
// keeps 1000 from appearing with a separator. As UDS_AUTOBUDDY is absent, the buddy has to be set
// in code before any of this takes effect.
constexpr uint32_t kReplaceSpin = UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS;
// For the formatted text, edit 107. ES_WANTRETURN makes Enter start a new line; without it Enter
// in a multiline edit would press the default button, OK. With no ES_AUTOHSCROLL, long lines wrap
// at the edge.
constexpr uint32_t kReplaceField = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP | WS_BORDER;

// 30736: what to find and how in the upper group, the replacement in the
// lower one: the plain edit with the toggle beside it, then the formatted
// text and its settings, all of which the collapsed dialog cuts off below
// the plain edit.
const DLG_ITEM_TEMPLATE replaceTextItems[] = {
    {WC_STATIC, IDC_STATIC, "Fin&d:", SS_LEFT, 7, 9, 24, 8},
    {WC_EDIT, 2091, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 34, 7, 258, 12},
    {WC_BUTTON, 2096, "", BS_GROUPBOX, 4, 22, 292, 38},
    {WC_BUTTON, 1195, "Case sensiti&ve", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 32, 70, 10},
    {WC_BUTTON, 1009, "C&ontains", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 90, 32, 50, 10},
    {WC_BUTTON, 1010, "&Exact match", BS_AUTORADIOBUTTON, 146, 32, 60, 10},
    {WC_BUTTON, 2283, "&Expand/Contract to fit", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 10, 46, 100, 10},
    {WC_BUTTON, 2284, "All key fra&mes", BS_AUTOCHECKBOX | WS_TABSTOP, 146, 46, 70, 10},
    {WC_BUTTON, 2095, "Replace With:", BS_GROUPBOX, 4, 62, 292, 136},
    {WC_EDIT, 1006, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 74, 262, 12},
    {WC_BUTTON, 2000, "", BS_PUSHBUTTON | WS_TABSTOP, 278, 74, 12, 12},
    {WC_STATIC, 105, "", SS_ETCHEDFRAME, 7, 90, 286, 48},
    {WC_EDIT, 107, "", kReplaceField, 10, 93, 280, 42},
    {WC_STATIC, 109, "&Font :", SS_LEFT, 10, 146, 34, 8},
    {WC_COMBOBOX, 110, "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 46, 144, 110, 120},
    {WC_STATIC, 116, "Si&ze :", SS_LEFT, 162, 146, 46, 8},
    {WC_EDIT, 119, "", kReplaceNumber, 210, 144, 32, 12},
    {UPDOWN_CLASS, 2328, "", kReplaceSpin, 242, 144, 10, 12},
    {WC_COMBOBOX, 2330, "", kReplaceList, 256, 144, 36, 120},
    {WC_STATIC, 101, "Size &preview", SS_LEFT, 256, 158, 36, 8, WS_VISIBLE},
    {WC_STATIC, 106, "(100%)", SS_LEFT, 256, 168, 36, 8, WS_VISIBLE},
    {WC_STATIC, 115, "Font &style:", SS_LEFT, 10, 162, 36, 8},
    {WC_COMBOBOX, 111, "", kReplaceList, 46, 160, 110, 80},
    {WC_STATIC, 118, "Align &text:", SS_LEFT, 10, 178, 36, 8},
    {WC_COMBOBOX, 103, "", kReplaceList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 46, 176, 110, 90},
    {WC_STATIC, 2325, "Lette&r spacing:", SS_LEFT, 162, 162, 52, 8},
    {WC_EDIT, 114, "", kReplaceNumber, 216, 160, 30, 12},
    {UPDOWN_CLASS, 102, "", kReplaceSpin, 246, 160, 10, 12},
    {WC_STATIC, 2326, "&Line spacing:", SS_LEFT, 162, 178, 52, 8},
    {WC_EDIT, 117, "", kReplaceNumber, 216, 176, 30, 12},
    {UPDOWN_CLASS, 104, "", kReplaceSpin, 246, 176, 10, 12},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 190, 202, 50, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 244, 202, 50, 14},
};

// WS_THICKFRAME takes the place of DS_MODALFRAME, which gives the dialog a border the user can
// drag. Controls do not follow a new size by themselves.
constexpr uint32_t kReplaceStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;

// The heights are set by hand and must clear the last row: 128 + 14 = 142 of 149, 190 + 14 = 204
// of 210, and 202 + 14 = 216 of 220. In Replace Text the plain edit ends at 86 and the frame of
// the formatted text begins at 90, so the collapsed height has to fall between them. std::size
// takes the counts from the arrays, 13 for singleChannelItems, and does not compile for a pointer.
const DLG_TEMPLATE channelSharpenTemplates[] = {
    {6326, "Single Channel", kChannelStyle, 0, 0, 138, 149, "MS Sans Serif", 8, singleChannelItems,
     std::size(singleChannelItems)},
    {6278, "Unsharp Mask", kChannelStyle, 0, 0, 168, 210, "MS Sans Serif", 8, unsharpMaskItems,
     std::size(unsharpMaskItems)},
    {30736, "Replace Text", kReplaceStyle, 0, 0, 300, 220, "MS Sans Serif", 8, replaceTextItems,
     std::size(replaceTextItems)},
};

} // namespace

// Declared extern first because a const at namespace scope would otherwise have internal linkage
// and could not be reached from other source files.
extern const DLG_TEMPLATE_SET dialogSet_channel_sharpen_dialogs;
// Points at the table rather than copying it; both are static data, so the pointer stays valid
// while the program runs.
const DLG_TEMPLATE_SET dialogSet_channel_sharpen_dialogs = {channelSharpenTemplates, std::size(channelSharpenTemplates)};
