// The dialog templates of the option panels that edit a recorded dodge or
// burn, erase, line, neon, posterize, threshold, sharpen or blur, smudge
// and water stroke (app/panels/options).  The two-page panels lay their
// pages side by side, the second one page width (232 pixels) to the right
// of the first; the panel shows one at a time.
#include "app/res/dialog_templates.h"

namespace {

constexpr uint32_t kStrokePanelStyle = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
constexpr uint32_t kStrokeNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
constexpr uint32_t kStrokePush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint32_t kStrokeRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr uint32_t kStrokeZoneList = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;

// The caption band's roll-up and picture buttons, and OK and Cancel, of a
// panel `cx` units wide.
#define STROKE_CAPTION_BUTTONS(cx)                                     \
    {WC_BUTTON, 2001, "", BS_BITMAP, int16_t((cx) - 24), 2, 9, 9},     \
    {WC_BUTTON, 2000, "", BS_BITMAP, int16_t((cx) - 12), 2, 9, 9}
#define STROKE_OK_CANCEL(x)                                                        \
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, int16_t(x), 168, 44, 14}, \
    {WC_BUTTON, 2, "Cancel", kStrokePush, int16_t((x) + 50), 168, 44, 14}

// Opacity and spacing, each a label, a slider over its placeholder, an
// edit and "%", at the column's left edge x from row y down; the brush
// button below them.
#define STROKE_OPACITY_SPACING(x, y, pct1, pct2, spacingSlider)                               \
    {WC_STATIC, 245, "&Opacity:", SS_LEFT, int16_t(x), int16_t(y), 34, 8},                    \
    {WC_EDIT, 1009, "", kStrokeNumber, int16_t((x) + 36), int16_t((y) - 2), 24, 12},          \
    {WC_STATIC, pct1, "%", SS_LEFT, int16_t((x) + 62), int16_t(y), 8, 8},                     \
    {WC_STATIC, 1068, "", SS_LEFT, int16_t(x), int16_t((y) + 12), 130, 10},                   \
    {WC_STATIC, 246, "&Spacing:", SS_LEFT, int16_t(x), int16_t((y) + 28), 34, 8},             \
    {WC_EDIT, 1071, "", kStrokeNumber, int16_t((x) + 36), int16_t((y) + 26), 24, 12},         \
    {WC_STATIC, pct2, "%", SS_LEFT, int16_t((x) + 62), int16_t((y) + 28), 8, 8},              \
    {WC_STATIC, spacingSlider, "", SS_LEFT, int16_t(x), int16_t((y) + 40), 130, 10},          \
    {WC_BUTTON, 1060, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, int16_t(x), int16_t((y) + 58), 40, 40}

// Dodge & Burn: kind, zone choice and tabs above; zones and intensities on
// the first page, opacity, spacing and brush on the second.
const DLG_ITEM_TEMPLATE dodgeBurnItems[] = {
    STROKE_CAPTION_BUTTONS(301),
    {WC_BUTTON, 1100, "Dod&ge", kStrokeRadio | WS_GROUP, 6, 4, 40, 10},
    {WC_BUTTON, 1101, "&Burn", kStrokeRadio, 50, 4, 40, 10},
    {WC_COMBOBOX, 1103, "", kStrokeZoneList, 94, 3, 54, 70},
    {WC_BUTTON, 1086, "", BS_GROUPBOX, 2, 16, 148, 148},
    {WC_BUTTON, 1118, "", BS_GROUPBOX, 157, 16, 140, 148},
    {WC_TABCONTROL, 239, "", WS_TABSTOP, 2, 16, 148, 14},
    {WC_STATIC, 1104, "Set Zones:", SS_LEFT, 6, 34, 50, 8},
    {WC_STATIC, 1116, "", SS_LEFT, 6, 44, 138, 10},
    {WC_STATIC, 1117, "", SS_LEFT, 6, 56, 138, 6},
    {WC_EDIT, 1234, "", kStrokeNumber, 6, 66, 24, 12},
    {WC_EDIT, 1235, "", kStrokeNumber, 36, 66, 24, 12},
    {WC_BUTTON, 1115, "&Default", kStrokePush, 100, 65, 44, 14},
    {WC_STATIC, 1114, "Intensity:", SS_LEFT, 6, 84, 50, 8},
    {WC_STATIC, 1105, "&Highlight:", SS_LEFT, 6, 96, 36, 8},
    {WC_EDIT, 1111, "", kStrokeNumber, 44, 94, 24, 12},
    {WC_STATIC, 1039, "%", SS_LEFT, 70, 96, 8, 8},
    {WC_STATIC, 1108, "", SS_LEFT, 80, 95, 64, 10},
    {WC_STATIC, 1106, "&Midtone:", SS_LEFT, 6, 114, 36, 8},
    {WC_EDIT, 1112, "", kStrokeNumber, 44, 112, 24, 12},
    {WC_STATIC, 1040, "%", SS_LEFT, 70, 114, 8, 8},
    {WC_STATIC, 1109, "", SS_LEFT, 80, 113, 64, 10},
    {WC_STATIC, 1107, "Shado&w:", SS_LEFT, 6, 132, 36, 8},
    {WC_EDIT, 1113, "", kStrokeNumber, 44, 130, 24, 12},
    {WC_STATIC, 1041, "%", SS_LEFT, 70, 132, 8, 8},
    {WC_STATIC, 1110, "", SS_LEFT, 80, 131, 64, 10},
    STROKE_OPACITY_SPACING(161, 36, 1052, 1043, 1069),
    STROKE_OK_CANCEL(200),
};

// Erase: the two target groups (pictures and texts), opacity, spacing and
// the brush.
const DLG_ITEM_TEMPLATE eraseItems[] = {
    STROKE_CAPTION_BUTTONS(151),
    {WC_BUTTON, 1059, "", kStrokeRadio | BS_PUSHLIKE | BS_BITMAP | WS_GROUP, 6, 6, 24, 20},
    {WC_BUTTON, 1050, "", kStrokeRadio | BS_PUSHLIKE | BS_BITMAP, 32, 6, 24, 20},
    {WC_BUTTON, 1057, "O&riginal", kStrokeRadio | WS_GROUP, 64, 6, 50, 10},
    {WC_BUTTON, 1000, "&Lens", kStrokeRadio, 64, 18, 50, 10},
    STROKE_OPACITY_SPACING(6, 36, 1041, 1042, 1069),
    STROKE_OK_CANCEL(50),
};

// Line: thickness with its spin, smoothing, colour and opacity.
const DLG_ITEM_TEMPLATE lineItems[] = {
    STROKE_CAPTION_BUTTONS(151),
    {WC_STATIC, IDC_STATIC, "Line &Thickness:", SS_LEFT, 6, 8, 54, 8},
    {WC_EDIT, 1075, "", kStrokeNumber, 62, 6, 24, 12},
    {UPDOWN_CLASS, 1004, "", UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 86, 6, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 100, 8, 24, 8},
    {WC_BUTTON, 1076, "&Anti-Aliasing", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 24, 70, 10},
    {WC_STATIC, IDC_STATIC, "Color:", SS_LEFT, 6, 42, 24, 8},
    {WC_STATIC, 1266, "", SS_NOTIFY | SS_SUNKEN, 34, 40, 24, 12},
    {WC_STATIC, 245, "&Opacity:", SS_LEFT, 6, 62, 34, 8},
    {WC_EDIT, 1009, "", kStrokeNumber, 42, 60, 24, 12},
    {WC_STATIC, 1041, "%", SS_LEFT, 68, 62, 8, 8},
    {WC_STATIC, 1068, "", SS_LEFT, 6, 74, 130, 10},
    STROKE_OK_CANCEL(50),
};

// Neon: the tube and glow brushes with their colours, opacity, spacing.
const DLG_ITEM_TEMPLATE neonItems[] = {
    STROKE_CAPTION_BUTTONS(151),
    {WC_BUTTON, 2113, "Tube:", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 6, 6, 40, 40},
    {WC_STATIC, 2114, "", SS_NOTIFY | SS_SUNKEN, 50, 20, 24, 12},
    {WC_BUTTON, 1061, "Glow:", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 80, 6, 40, 40},
    {WC_STATIC, 1100, "", SS_NOTIFY | SS_SUNKEN, 124, 20, 24, 12},
    {WC_STATIC, 245, "&Opacity:", SS_LEFT, 6, 62, 34, 8},
    {WC_EDIT, 1009, "", kStrokeNumber, 42, 60, 24, 12},
    {WC_STATIC, 1041, "%", SS_LEFT, 68, 62, 8, 8},
    {WC_STATIC, 1068, "", SS_LEFT, 6, 74, 130, 10},
    {WC_STATIC, 246, "&Spacing:", SS_LEFT, 6, 90, 34, 8},
    {WC_EDIT, 1071, "", kStrokeNumber, 42, 88, 24, 12},
    {WC_STATIC, 1042, "%", SS_LEFT, 68, 90, 8, 8},
    {WC_STATIC, 1069, "", SS_LEFT, 6, 102, 130, 10},
    STROKE_OK_CANCEL(50),
};

// Posterize: the colour model and tabs above; the levels on the first
// page, opacity, spacing and brush on the second.
const DLG_ITEM_TEMPLATE posterizeItems[] = {
    STROKE_CAPTION_BUTTONS(301),
    {WC_STATIC, IDC_STATIC, "Color Mode:", SS_LEFT, 6, 5, 40, 8},
    {WC_BUTTON, 1019, "&RGB", kStrokeRadio | WS_GROUP, 50, 4, 32, 10},
    {WC_BUTTON, 1020, "&HSB", kStrokeRadio, 86, 4, 32, 10},
    {WC_BUTTON, 1086, "", BS_GROUPBOX, 2, 16, 148, 148},
    {WC_TABCONTROL, 239, "", WS_TABSTOP, 2, 16, 148, 14},
    {WC_STATIC, 1087, "Tolerance:", SS_LEFT, 6, 36, 60, 8},
    {WC_STATIC, 1034, "R", SS_LEFT, 6, 52, 8, 8},
    {WC_EDIT, 1118, "", kStrokeNumber, 16, 50, 24, 12},
    {WC_STATIC, 1041, "%", SS_LEFT, 42, 52, 8, 8},
    {WC_STATIC, 1079, "", SS_LEFT, 52, 51, 92, 10},
    {WC_STATIC, 1032, "G", SS_LEFT, 6, 70, 8, 8},
    {WC_EDIT, 1119, "", kStrokeNumber, 16, 68, 24, 12},
    {WC_STATIC, 1039, "%", SS_LEFT, 42, 70, 8, 8},
    {WC_STATIC, 1081, "", SS_LEFT, 52, 69, 92, 10},
    {WC_STATIC, 1031, "B", SS_LEFT, 6, 88, 8, 8},
    {WC_EDIT, 1120, "", kStrokeNumber, 16, 86, 24, 12},
    {WC_STATIC, 1040, "%", SS_LEFT, 42, 88, 8, 8},
    {WC_STATIC, 1083, "", SS_LEFT, 52, 87, 92, 10},
    STROKE_OPACITY_SPACING(161, 36, 1052, 1043, 1069),
    STROKE_OK_CANCEL(200),
};

// Threshold: the level above; the histogram on the first page, opacity,
// spacing and brush on the second.
const DLG_ITEM_TEMPLATE thresholdItems[] = {
    STROKE_CAPTION_BUTTONS(301),
    {WC_STATIC, IDC_STATIC, "&Threshold Level:", SS_LEFT, 6, 5, 58, 8},
    {WC_EDIT, 1096, "", kStrokeNumber, 66, 3, 24, 12},
    {WC_STATIC, 1097, "", SS_LEFT, 94, 4, 54, 10},
    {WC_BUTTON, 1086, "", BS_GROUPBOX, 2, 18, 148, 146},
    {WC_TABCONTROL, 239, "", WS_TABSTOP, 2, 18, 148, 14},
    {WC_STATIC, 1098, "", SS_LEFT, 6, 36, 132, 100},
    {WC_BUTTON, 1095, "Sa&mple", kStrokePush, 6, 142, 44, 14},
    STROKE_OPACITY_SPACING(161, 38, 1052, 1043, 1070),
    STROKE_OK_CANCEL(200),
};

// Sharpen & Blur: which effect and its radius, opacity, spacing, brush.
const DLG_ITEM_TEMPLATE sharpenBlurItems[] = {
    STROKE_CAPTION_BUTTONS(151),
    {WC_BUTTON, 248, "Sh&arpen", kStrokeRadio | WS_GROUP, 6, 6, 44, 10},
    {WC_BUTTON, 199, "&Blur", kStrokeRadio, 56, 6, 40, 10},
    {WC_STATIC, IDC_STATIC, "Radius:", SS_LEFT, 6, 22, 30, 8},
    {WC_BUTTON, 1064, "&1 Pixel", kStrokeRadio | WS_GROUP, 38, 21, 40, 10},
    {WC_BUTTON, 1065, "&2 Pixels", kStrokeRadio, 82, 21, 44, 10},
    STROKE_OPACITY_SPACING(6, 40, 1041, 1042, 1069),
    STROKE_OK_CANCEL(50),
};

const DLG_ITEM_TEMPLATE smudgeItems[] = {
    STROKE_CAPTION_BUTTONS(151),
    {WC_STATIC, 1072, "No options.", SS_LEFT, 6, 6, 60, 8},
    STROKE_OPACITY_SPACING(6, 22, 1041, 1042, 1069),
    STROKE_OK_CANCEL(50),
};

const DLG_ITEM_TEMPLATE waterItems[] = {
    STROKE_CAPTION_BUTTONS(151),
    {WC_STATIC, 1062, "&Mixture:", SS_LEFT, 6, 8, 34, 8},
    {WC_EDIT, 1074, "", kStrokeNumber, 42, 6, 24, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 68, 8, 8, 8},
    {WC_STATIC, 1070, "", SS_LEFT, 6, 20, 130, 10},
    STROKE_OPACITY_SPACING(6, 40, 1041, 1042, 1069),
    STROKE_OK_CANCEL(50),
};

#undef STROKE_CAPTION_BUTTONS
#undef STROKE_OK_CANCEL
#undef STROKE_OPACITY_SPACING

#define STROKE_TEMPLATE(id, caption, cx, items) \
    {id, caption, kStrokePanelStyle, 0, 0, cx, 189, "Tahoma", 8, items, sizeof items / sizeof items[0]}

const DLG_TEMPLATE strokePanelTemplates[] = {
    STROKE_TEMPLATE(174, "Smudge Brush Options", 151, smudgeItems),
    STROKE_TEMPLATE(175, "Erase Brush Options", 151, eraseItems),
    STROKE_TEMPLATE(176, "Water Brush Options", 151, waterItems),
    STROKE_TEMPLATE(177, "Sharpen & Blur Brush Options", 151, sharpenBlurItems),
    STROKE_TEMPLATE(178, "Line Tool Options", 151, lineItems),
    STROKE_TEMPLATE(185, "Posterize Brush Options", 301, posterizeItems),
    STROKE_TEMPLATE(189, "Dodge & Burn Brush Options", 301, dodgeBurnItems),
    STROKE_TEMPLATE(6305, "Neon Brush Options", 151, neonItems),
    STROKE_TEMPLATE(20488, "Threshold Brush Options", 301, thresholdItems),
};

#undef STROKE_TEMPLATE

} // namespace

extern const DLG_TEMPLATE_SET dialogSet_stroke_panel_dialogs;
const DLG_TEMPLATE_SET dialogSet_stroke_panel_dialogs = {strokePanelTemplates,
                                                         sizeof strokePanelTemplates / sizeof strokePanelTemplates[0]};
