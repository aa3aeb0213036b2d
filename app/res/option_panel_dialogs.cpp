// The dialog templates of the brush and tool option panels that edit a
// recorded operation (app/panels/options): Paint (167), Clone Image Clip
// (205), Reveal Image Clip (209), Bucket Fill (211) and Color Change (186).  Their pages lie side by side, one
// column of 155 units each (232 pixels with the fixed base units): the
// panel shows the first column and moves the other pages' controls into
// it.  The caption band above the tabs and OK and Cancel belong to no page.
#include "app/res/dialog_templates.h"
#include "app/res/window_styles.h"

namespace {

// Used by all five templates, including the two written out without OPTION_PANEL_TEMPLATE.
// DS_SETFONT matters doubly here: the columns are laid out in dialog units, whose pixel size comes
// from the dialog's font.
constexpr uint32_t kPanelStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// Without ES_NUMBER the control takes any text, so the number has to be parsed and checked when
// read. The "%" beside such an edit is a separate static control and never part of the edit's
// text.
constexpr uint32_t kPanelNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// Entries can be picked but not typed, and without CBS_SORT appended ones keep the order in which
// they are added.
constexpr uint32_t kPanelList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// For Replace What (1124) alone. CBS_OWNERDRAWFIXED leaves the drawing of each entry to the
// dialog, all at one height, and CBS_HASSTRINGS makes the combo keep the texts itself; without it
// the combo would store only a value per entry and could not give its text back.
constexpr uint32_t kPanelMarkedList = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
// An automatic radio button clears the others of its group, and a group runs from one WS_GROUP
// control to the next. The flag is not part of this constant, so the first button of a group has
// to add it. A button that starts a new choice without it would join the choice listed before it.
constexpr uint32_t kPanelRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// The box toggles itself on a click. Color Change also uses it with an empty text, as the bare 10
// by 10 box in front of a channel row.
constexpr uint32_t kPanelCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// The ordinary buttons only. OK spells out BS_DEFPUSHBUTTON instead, so that Enter has a single
// default button to press.
constexpr uint32_t kPanelPush = BS_PUSHBUTTON | WS_TABSTOP;

// The caption band: medium picker, preset sizes, medium name, the base's
// picture and roll-up buttons, the tabs.
#define OPTION_PANEL_HEADER                                                                               \
    {WC_BUTTON, 1146, "", BS_PUSHBUTTON | WS_TABSTOP, 4, 2, 24, 20},                                       \
        {WC_BUTTON, 1077, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 32, 2, 20, 20},                      \
        {WC_STATIC, 1119, "Default", SS_LEFT, 56, 8, 60, 8},                                               \
        {WC_BUTTON, 2001, "", BS_BITMAP, 128, 2, 9, 9}, {WC_BUTTON, 2000, "", BS_BITMAP, 139, 2, 9, 9},    \
        {WC_TABCONTROL, 239, "", WS_TABSTOP | WS_DISABLED, 2, 36, 146, 132}

// The Replace What group in the first column; the Source row's places are
// passed in (a real row for the panels that have one).
#define OPTION_PANEL_REPLACE(SOURCE_LABEL, SOURCE_PREVIEW, SOURCE_H, SOURCE_S, SOURCE_B, ORIGINAL_Y)         \
    {WC_STATIC, 1128, "Replace &What? :", SS_LEFT, 8, 54, 50, 8},                                           \
        {WC_COMBOBOX, 1124, "", kPanelMarkedList, 60, 52, 84, 80},                                          \
        {WC_STATIC, 1139, "Color", SS_LEFT, 8, 72, 24, 8}, {WC_STATIC, 1144, "", SS_ICON, 34, 71, 8, 8},   \
        {WC_STATIC, 1140, "", SS_NOTIFY | SS_SUNKEN, 44, 70, 14, 12},                                       \
        {WC_BUTTON, 1130, "H", kPanelRadio | WS_GROUP, 62, 71, 16, 10}, SOURCE_H,                          \
        {WC_BUTTON, 1133, "H", kPanelRadio, 62, ORIGINAL_Y + 1, 16, 10},                                    \
        {WC_BUTTON, 1131, "S", kPanelRadio | WS_GROUP, 80, 71, 16, 10}, SOURCE_S,                          \
        {WC_BUTTON, 1134, "S", kPanelRadio, 80, ORIGINAL_Y + 1, 16, 10},                                    \
        {WC_BUTTON, 1132, "B", kPanelRadio | WS_GROUP, 98, 71, 16, 10}, SOURCE_B,                          \
        {WC_BUTTON, 1135, "B", kPanelRadio, 98, ORIGINAL_Y + 1, 16, 10},                                    \
        {WC_STATIC, 1163, "", SS_LEFT | WS_GROUP, 116, 66, 14, 64}, SOURCE_LABEL, SOURCE_PREVIEW,           \
        {WC_STATIC, 1136, "Original", SS_LEFT, 8, ORIGINAL_Y + 2, 30, 8},                                   \
        {WC_STATIC, 1145, "", SS_ICON, 34, ORIGINAL_Y + 1, 8, 8},                                           \
        {WC_STATIC, 1141, "", SS_SUNKEN, 44, ORIGINAL_Y, 14, 12},                                           \
        {WC_STATIC, 1137, "Result", SS_LEFT, 8, 134, 30, 8}, {WC_STATIC, 1142, "", SS_SUNKEN, 44, 130, 40, 30}

// A static control of no size and no text that fills a parameter of OPTION_PANEL_REPLACE when a
// panel has no Source row. It still counts as an item of the list. It can be passed without
// parentheses because the preprocessor splits the arguments before it expands this name, so the
// commas inside do no harm.
#define OPTION_PANEL_NO_SOURCE {WC_STATIC, IDC_STATIC, "", SS_LEFT, 0, 0, 0, 0}
// Places Source at 88, halfway between Color at 70 and Original at 106. The radio buttons are
// grouped by column, not by row: 1130, 1152 and 1133 form the H group, so H, S and B can each be
// taken from a different row. The order inside OPTION_PANEL_REPLACE keeps this true. The
// parentheses protect the commas in the braces from the preprocessor, and the type has to be named
// because a bare brace list in parentheses is no expression.
#define OPTION_PANEL_SOURCE_ROW                                                                             \
    OPTION_PANEL_REPLACE((DLG_ITEM_TEMPLATE{WC_STATIC, 1148, "Source", SS_LEFT, 8, 92, 30, 8}),             \
                         (DLG_ITEM_TEMPLATE{WC_STATIC, 1151, "", SS_SUNKEN, 44, 88, 14, 12}),                \
                         (DLG_ITEM_TEMPLATE{WC_BUTTON, 1152, "H", kPanelRadio, 62, 89, 16, 10}),            \
                         (DLG_ITEM_TEMPLATE{WC_BUTTON, 1153, "S", kPanelRadio, 80, 89, 16, 10}),            \
                         (DLG_ITEM_TEMPLATE{WC_BUTTON, 1154, "B", kPanelRadio, 98, 89, 16, 10}), 106)

// The second column: opacity, spacing and the brush button.
#define OPTION_PANEL_BRUSH_COLUMN                                                                           \
    {WC_STATIC, 245, "&Opacity:", SS_LEFT, 159, 56, 34, 8}, {WC_EDIT, 1009, "", kPanelNumber, 195, 54, 22, 12}, \
        {WC_STATIC, 1041, "%", SS_LEFT, 219, 56, 8, 8}, {WC_STATIC, 1068, "", SS_LEFT, 229, 55, 72, 10},    \
        {WC_STATIC, 246, "&Spacing:", SS_LEFT, 159, 74, 34, 8},                                             \
        {WC_EDIT, 1071, "", kPanelNumber, 195, 72, 22, 12}, {WC_STATIC, 1043, "%", SS_LEFT, 219, 74, 8, 8}, \
        {WC_STATIC, 1069, "", SS_LEFT, 229, 73, 72, 10},                                                    \
        {WC_BUTTON, 1060, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 159, 92, 40, 40}

// The third column's lists, Default and the texture controls, from y on.
#define OPTION_PANEL_SETTINGS(Y)                                                                            \
    {WC_BUTTON, 1122, "Te&xture", kPanelCheck, 314, Y, 50, 10},                                             \
        {WC_BUTTON, 2185, "&Texture...", kPanelPush, 366, Y - 2, 50, 14},                                   \
        {WC_STATIC, 2186, "", SS_SUNKEN, 420, Y - 4, 20, 20},                                               \
        {WC_STATIC, 1002, "Co&mbine :", SS_LEFT, 314, Y + 22, 40, 8},                                       \
        {WC_COMBOBOX, 1123, "", kPanelList, 356, Y + 20, 70, 60},                                           \
        {WC_STATIC, 1003, "&Condition :", SS_LEFT, 314, Y + 38, 40, 8},                                     \
        {WC_COMBOBOX, 1125, "", kPanelList, 356, Y + 36, 70, 60},                                           \
        {WC_BUTTON, 1115, "&Default", kPanelPush, 314, Y + 54, 44, 14}

// Comes last in each of the five lists, which puts the two buttons at the end of the tab order.
// They start at y 172, below the tab controls, the lowest of which end at 168, and reach down to
// 186, so they also fit Bucket Fill's height of 188.
#define OPTION_PANEL_BUTTONS                                                                                \
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 172, 44, 14},                                   \
        {WC_BUTTON, 2, "Cancel", kPanelPush, 100, 172, 44, 14}

// Subtracting 155 per page gives a control's place once its page is shown: Opacity at 159 and
// Darken at 314 both come to x 4. With no Source row, Original moves up to 88, and 1 by 1 statics
// take the places of the three Source radio buttons without breaking the H, S and B groups.
// Settings start at 92, so the texture preview, 4 units higher at 88, begins where Consistent
// Opacity ends (78 + 10).
const DLG_ITEM_TEMPLATE paintItems[] = {
    OPTION_PANEL_HEADER,
    {WC_BUTTON, 2316, "&Preserve Transparency", kPanelCheck, 4, 24, 100, 10},
    OPTION_PANEL_REPLACE(OPTION_PANEL_NO_SOURCE, OPTION_PANEL_NO_SOURCE,
                         (DLG_ITEM_TEMPLATE{WC_STATIC, IDC_STATIC, "", SS_LEFT, 62, 89, 1, 1}),
                         (DLG_ITEM_TEMPLATE{WC_STATIC, IDC_STATIC, "", SS_LEFT, 80, 89, 1, 1}),
                         (DLG_ITEM_TEMPLATE{WC_STATIC, IDC_STATIC, "", SS_LEFT, 98, 89, 1, 1}), 88),
    OPTION_PANEL_BRUSH_COLUMN,
    {WC_BUTTON, 1129, "Dar&ken", kPanelCheck, 314, 54, 60, 10},
    {WC_BUTTON, 1120, "&Random Spots", kPanelCheck, 314, 66, 70, 10},
    {WC_BUTTON, 1121, "Co&nsistent Opacity", kPanelCheck, 314, 78, 80, 10},
    OPTION_PANEL_SETTINGS(92),
    OPTION_PANEL_BUTTONS,
};

// Has neither Consistent Opacity (1121) nor Preserve Transparency (2316), so code shared with
// Paint cannot count on finding those controls. With one check box fewer the settings start at 80
// instead of 92, again 4 units below the end of the last box, 66 + 10 = 76.
const DLG_ITEM_TEMPLATE cloneItems[] = {
    OPTION_PANEL_HEADER,
    OPTION_PANEL_SOURCE_ROW,
    OPTION_PANEL_BRUSH_COLUMN,
    {WC_BUTTON, 1129, "Dar&ken", kPanelCheck, 314, 54, 60, 10},
    {WC_BUTTON, 1120, "&Random Spots", kPanelCheck, 314, 66, 70, 10},
    OPTION_PANEL_SETTINGS(80),
    OPTION_PANEL_BUTTONS,
};

// The Sample Source group takes the top of the third column, so the two check boxes stand side by
// side at 92 and the settings start at 106. Static 1159 has WS_GROUP to end the group of radio
// buttons 1161 and 1158. Spin 1162 has neither UDS_AUTOBUDDY nor UDS_SETBUDDYINT, so standing
// after edit 1160 does not connect the two: code has to link them or pass the value on.
const DLG_ITEM_TEMPLATE revealItems[] = {
    OPTION_PANEL_HEADER,
    OPTION_PANEL_SOURCE_ROW,
    OPTION_PANEL_BRUSH_COLUMN,
    {WC_BUTTON, 1157, "Sample Source :", BS_GROUPBOX, 312, 48, 134, 40},
    {WC_BUTTON, 1161, "&Image", kPanelRadio | WS_GROUP, 318, 58, 40, 10},
    {WC_BUTTON, 1158, "&Uniform Color", kPanelRadio, 362, 58, 70, 10},
    {WC_STATIC, 1159, "Sample &Frequency :", SS_LEFT | WS_GROUP, 318, 74, 66, 8},
    {WC_EDIT, 1160, "", kPanelNumber, 386, 72, 24, 12},
    {UPDOWN_CLASS, 1162, "", UDS_ARROWKEYS | UDS_ALIGNRIGHT, 410, 72, 10, 12},
    {WC_STATIC, 1040, "%", SS_LEFT, 424, 74, 8, 8},
    {WC_BUTTON, 1129, "Dar&ken", kPanelCheck, 314, 92, 50, 10},
    {WC_BUTTON, 1120, "&Random Spots", kPanelCheck, 370, 92, 70, 10},
    OPTION_PANEL_SETTINGS(106),
    OPTION_PANEL_BUTTONS,
};


// The colour-model header of the Bucket Fill and Color Change panels.
#define OPTION_PANEL_MODEL_HEADER                                                                         \
    {WC_STATIC, IDC_STATIC, "Color Mode:", SS_LEFT, 4, 5, 44, 8},                                         \
        {WC_BUTTON, 1019, "&RGB", kPanelRadio | WS_GROUP, 50, 4, 30, 10},                                 \
        {WC_BUTTON, 1020, "&HSB", kPanelRadio, 82, 4, 30, 10},                                            \
        {WC_BUTTON, 2001, "", BS_BITMAP | WS_GROUP, 128, 2, 9, 9}, {WC_BUTTON, 2000, "", BS_BITMAP, 139, 2, 9, 9}

// A channel row: letter, edit, unit, slider at y.
#define OPTION_PANEL_CHANNEL_ROW(X, Y, LETTER, TEXT, EDIT, UNIT, SLIDER, SLIDER_WIDTH)                      \
    {WC_STATIC, LETTER, TEXT, SS_LEFT, X, Y + 2, 8, 8}, {WC_EDIT, EDIT, "", kPanelNumber, X + 10, Y, 24, 12}, \
        {WC_STATIC, UNIT, "%", SS_LEFT, X + 36, Y + 2, 8, 8},                                             \
        {WC_STATIC, SLIDER, "", SS_LEFT, X + 46, Y + 1, SLIDER_WIDTH, 10}

// Here Replace What is the third column and the tolerances are the first, unlike the brush panels
// above. A channel row at x 8 puts its edit at 18, its unit at 44 and its slider from 54 to 142,
// inside the tab control that ends at 148. The ids follow no step from row to row, so they cannot
// be computed from one another. Some mean other things in the brush panels: 1120 is the edit of B
// here but Random Spots there.
const DLG_ITEM_TEMPLATE bucketItems[] = {
    OPTION_PANEL_MODEL_HEADER,
    {WC_TABCONTROL, 239, "", WS_TABSTOP | WS_DISABLED, 2, 18, 146, 148},
    {WC_STATIC, 1087, "Tolerance:", SS_LEFT, 8, 36, 50, 8},
    OPTION_PANEL_CHANNEL_ROW(8, 50, 1034, "R", 1118, 1041, 1079, 88),
    OPTION_PANEL_CHANNEL_ROW(8, 68, 1032, "G", 1119, 1039, 1081, 88),
    OPTION_PANEL_CHANNEL_ROW(8, 86, 1031, "B", 1120, 1040, 1083, 88),
    OPTION_PANEL_CHANNEL_ROW(8, 104, 1033, "K", 1092, 1044, 1091, 88),
    {WC_STATIC, 1002, "Co&mbine:", SS_LEFT, 159, 38, 40, 8},
    {WC_COMBOBOX, 1123, "", kPanelList, 201, 36, 70, 60},
    {WC_STATIC, 1003, "&Condition:", SS_LEFT, 159, 56, 40, 8},
    {WC_COMBOBOX, 1125, "", kPanelList, 201, 54, 70, 60},
    {WC_BUTTON, 1115, "&Default", kPanelPush, 159, 74, 44, 14},
    {WC_STATIC, 245, "&Opacity:", SS_LEFT, 159, 98, 34, 8},
    {WC_EDIT, 1009, "", kPanelNumber, 195, 96, 22, 12},
    {WC_STATIC, 1042, "%", SS_LEFT, 219, 98, 8, 8},
    {WC_STATIC, 1068, "", SS_LEFT, 229, 97, 72, 10},
    {WC_STATIC, 1128, "Replace &What? :", SS_LEFT, 314, 36, 50, 8},
    {WC_COMBOBOX, 1124, "", kPanelMarkedList, 366, 34, 80, 80},
    {WC_STATIC, 1139, "Color", SS_LEFT, 314, 54, 24, 8},
    {WC_STATIC, 1144, "", SS_ICON, 340, 53, 8, 8},
    {WC_STATIC, 1140, "", SS_NOTIFY | SS_SUNKEN, 350, 52, 14, 12},
    {WC_BUTTON, 1130, "H", kPanelRadio | WS_GROUP, 368, 53, 16, 10},
    {WC_BUTTON, 1133, "H", kPanelRadio, 368, 71, 16, 10},
    {WC_BUTTON, 1131, "S", kPanelRadio | WS_GROUP, 386, 53, 16, 10},
    {WC_BUTTON, 1134, "S", kPanelRadio, 386, 71, 16, 10},
    {WC_BUTTON, 1132, "B", kPanelRadio | WS_GROUP, 404, 53, 16, 10},
    {WC_BUTTON, 1135, "B", kPanelRadio, 404, 71, 16, 10},
    {WC_STATIC, 1163, "", SS_LEFT | WS_GROUP, 422, 48, 14, 40},
    {WC_STATIC, 1136, "Original", SS_LEFT, 314, 72, 30, 8},
    {WC_STATIC, 1145, "", SS_ICON, 340, 71, 8, 8},
    {WC_STATIC, 1141, "", SS_SUNKEN, 350, 70, 14, 12},
    {WC_STATIC, 1137, "Result", SS_LEFT, 314, 96, 30, 8},
    {WC_STATIC, 1142, "", SS_SUNKEN, 350, 92, 40, 30},
    OPTION_PANEL_BUTTONS,
};

// Each channel has its own check box, which pushes the row to x 18; the slider then runs from 64
// to 144, with "-", "0" and "+" 12 units below the row's top at its left end, middle and right
// end. Rows are 26 units apart to leave room for these marks. K's edit is 1123, which in the other
// four panels is the Combine list. The group box and the tab control share one rectangle and have
// to be moved together.
const DLG_ITEM_TEMPLATE colorChangeItems[] = {
    OPTION_PANEL_MODEL_HEADER,
    {WC_BUTTON, 1086, "", BS_GROUPBOX, 2, 18, 146, 150},
    {WC_TABCONTROL, 239, "", WS_TABSTOP | WS_DISABLED, 2, 18, 146, 150},
    {WC_STATIC, 1087, "Tolerance :", SS_LEFT, 8, 34, 50, 8},
    {WC_BUTTON, 1088, "", kPanelCheck, 6, 46, 10, 10},
    OPTION_PANEL_CHANNEL_ROW(18, 46, 1034, "R", 1118, 1041, 1079, 80),
    {WC_STATIC, 1048, "-", SS_LEFT, 64, 58, 6, 8}, {WC_STATIC, 1035, "0", SS_LEFT, 100, 58, 6, 8},
    {WC_STATIC, 1042, "+", SS_LEFT, 138, 58, 6, 8},
    {WC_BUTTON, 1089, "", kPanelCheck, 6, 72, 10, 10},
    OPTION_PANEL_CHANNEL_ROW(18, 72, 1032, "G", 1119, 1039, 1081, 80),
    {WC_STATIC, 1049, "-", SS_LEFT, 64, 84, 6, 8}, {WC_STATIC, 1036, "0", SS_LEFT, 100, 84, 6, 8},
    {WC_STATIC, 1045, "+", SS_LEFT, 138, 84, 6, 8},
    {WC_BUTTON, 1090, "", kPanelCheck, 6, 98, 10, 10},
    OPTION_PANEL_CHANNEL_ROW(18, 98, 1031, "B", 1120, 1040, 1083, 80),
    {WC_STATIC, 1050, "-", SS_LEFT, 64, 110, 6, 8}, {WC_STATIC, 1037, "0", SS_LEFT, 100, 110, 6, 8},
    {WC_STATIC, 1046, "+", SS_LEFT, 138, 110, 6, 8},
    {WC_BUTTON, 1093, "", kPanelCheck, 6, 124, 10, 10},
    OPTION_PANEL_CHANNEL_ROW(18, 124, 1033, "K", 1123, 1044, 1091, 80),
    {WC_STATIC, 1051, "-", SS_LEFT, 64, 136, 6, 8}, {WC_STATIC, 1038, "0", SS_LEFT, 100, 136, 6, 8},
    {WC_STATIC, 1047, "+", SS_LEFT, 138, 136, 6, 8},
    {WC_STATIC, 245, "&Opacity:", SS_LEFT, 159, 36, 34, 8},
    {WC_EDIT, 1009, "", kPanelNumber, 195, 34, 22, 12},
    {WC_STATIC, 1052, "%", SS_LEFT, 219, 36, 8, 8},
    {WC_STATIC, 1068, "", SS_LEFT, 229, 35, 68, 10},
    {WC_STATIC, 246, "&Spacing:", SS_LEFT, 159, 54, 34, 8},
    {WC_EDIT, 1071, "", kPanelNumber, 195, 52, 22, 12},
    {WC_STATIC, 1043, "%", SS_LEFT, 219, 54, 8, 8},
    {WC_STATIC, 1069, "", SS_LEFT, 229, 53, 68, 10},
    {WC_BUTTON, 1060, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 159, 72, 40, 40},
    OPTION_PANEL_BUTTONS,
};

// Fixes the size at 451 by 189, so a panel of another size needs a row of its own. The last
// argument must be the name of an array: for a pointer, sizeof would measure the pointer and the
// count would be wrong.
#define OPTION_PANEL_TEMPLATE(id, caption, items) \
    {id, caption, kPanelStyle, 0, 0, 451, 189, "Tahoma", 8, items, sizeof items / sizeof items[0]}

// The widths cover all the columns, not just the page shown. Third-column controls reach 446 at
// most (Reveal's group box, 312 + 134), inside 451. Color Change has only two columns and is 301
// wide; its hint texts 1068 and 1069 are 68 units instead of 72, ending at 297 rather than right
// on the edge.
const DLG_TEMPLATE optionPanelTemplates[] = {
    OPTION_PANEL_TEMPLATE(167, "Paint Brush Options", paintItems),
    OPTION_PANEL_TEMPLATE(205, "Clone Image Clip Brush Options", cloneItems),
    OPTION_PANEL_TEMPLATE(209, "Reveal Image Clip Brush Options", revealItems),
    {211, "Bucket Fill Tool Options", kPanelStyle, 0, 0, 451, 188, "Tahoma", 8, bucketItems,
     sizeof bucketItems / sizeof bucketItems[0]},
    {186, "Color Change Brush Options", kPanelStyle, 0, 0, 301, 189, "Tahoma", 8, colorChangeItems,
     sizeof colorChangeItems / sizeof colorChangeItems[0]},
};

#undef OPTION_PANEL_TEMPLATE
#undef OPTION_PANEL_CHANNEL_ROW
#undef OPTION_PANEL_MODEL_HEADER
#undef OPTION_PANEL_BUTTONS
#undef OPTION_PANEL_SETTINGS
#undef OPTION_PANEL_BRUSH_COLUMN
#undef OPTION_PANEL_SOURCE_ROW
#undef OPTION_PANEL_NO_SOURCE
#undef OPTION_PANEL_REPLACE
#undef OPTION_PANEL_HEADER

} // namespace

// Needed for linking: a const definition alone would be local to this source file.
extern const DLG_TEMPLATE_SET dialogSet_option_panel_dialogs;
// Gives access to the five templates, whose arrays cannot be named from outside. The macros they
// were built with are already undefined here, so a new panel that uses them has to go above the
// #undef lines.
const DLG_TEMPLATE_SET dialogSet_option_panel_dialogs = {optionPanelTemplates,
                                                         sizeof optionPanelTemplates / sizeof optionPanelTemplates[0]};
