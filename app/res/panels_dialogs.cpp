// The dialog templates of the floating panels (app/panels).
#include "app/res/dialog_templates.h"

namespace {

// The value is the WS_VISIBLE bit itself, although the name says the opposite. It belongs in the
// field after the four coordinates, apart from the style; ORed into the style it would ask for a
// visible control. It marks controls that share their place with another one: 1170, the CMYK check
// box, starts at 64, 38 like the Gray Scale box 1172, 1121 lies in the top left corner of 1114,
// and 1127 overlaps the well 1126. Clearing the mark on one of them would put two controls on top
// of each other.
constexpr uint32_t HIDDEN = WS_VISIBLE;

// The Colors panel and picker: the colour field's place on the left with
// the channel sliders' places under it; the wells, the swap, model and
// eyedropper buttons, and the three locks, labels and values on the
// right; OK and Cancel in the last 40 pixels, which the modeless panel
// leaves outside.
const DLG_ITEM_TEMPLATE colorPaletteItems[] = {
    {WC_BUTTON, 2000, "Button9", BS_BITMAP, 226, 2, 9, 9},
    {WC_STATIC, 1114, "", SS_LEFT, 4, 14, 174, 160, HIDDEN},
    {WC_STATIC, 1121, "", SS_LEFT, 4, 14, 10, 10, HIDDEN},
    {WC_STATIC, 1126, "", SS_LEFT, 184, 14, 32, 30},
    {WC_STATIC, 1127, "", SS_LEFT, 196, 26, 30, 28, HIDDEN},
    {WC_BUTTON, 1124, "", BS_BITMAP | WS_TABSTOP, 184, 48, 11, 10},
    {WC_BUTTON, 1125, "Button1", BS_BITMAP | WS_TABSTOP, 204, 48, 12, 10},
    {WC_STATIC, 1139, "", SS_BITMAP | SS_NOTIFY, 226, 62, 10, 10},
    {WC_BUTTON, 1132, "Button1", BS_BITMAP | WS_TABSTOP, 184, 72, 10, 10},
    {WC_STATIC, 1128, "&R", SS_LEFT, 197, 73, 8, 8},
    {WC_EDIT, 1118, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 206, 71, 28, 12},
    {WC_BUTTON, 1133, "Button1", BS_BITMAP | WS_TABSTOP, 184, 90, 10, 10},
    {WC_STATIC, 1129, "&G", SS_LEFT, 197, 91, 8, 8},
    {WC_EDIT, 1119, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 206, 89, 28, 12},
    {WC_BUTTON, 1134, "Button1", BS_BITMAP | WS_TABSTOP, 184, 108, 10, 10},
    {WC_STATIC, 1130, "&B", SS_LEFT, 197, 109, 8, 8},
    {WC_EDIT, 1120, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 206, 107, 28, 12},
    {WC_STATIC, 1115, "", SS_LEFT, 4, 180, 170, 4},
    {WC_STATIC, 1116, "", SS_LEFT, 4, 196, 170, 4},
    {WC_STATIC, 1117, "", SS_LEFT, 4, 212, 170, 4},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 232, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 190, 232, 44, 14},
};

// The Densitometer: the position and unit, the In and Out patches, the
// group check boxes, then the RGB, HSB and grey groups; the CMYK group
// lies in the last 120 pixels, which the panel leaves outside.
const DLG_ITEM_TEMPLATE densitometerItems[] = {
    {WC_STATIC, 6135, "", SS_BITMAP, 4, 4, 6, 6},
    {WC_STATIC, 1174, "0", SS_LEFT, 12, 4, 34, 8},
    {WC_STATIC, 6136, "", SS_BITMAP, 4, 14, 6, 6},
    {WC_STATIC, 1175, "0", SS_LEFT, 12, 14, 34, 8},
    {WC_COMBOBOX, 1102, "", CBS_DROPDOWNLIST | WS_TABSTOP, 50, 4, 44, 80},
    {WC_BUTTON, 2000, "Button9", BS_BITMAP, 106, 2, 9, 9},
    {WC_STATIC, IDC_STATIC, "In", SS_LEFT, 60, 24, 16, 8},
    {WC_STATIC, 1198, "", SS_LEFT, 60, 12 + 20, 16, 4},
    {WC_STATIC, IDC_STATIC, "Out", SS_LEFT, 90, 24, 16, 8},
    {WC_STATIC, 1199, "", SS_LEFT, 90, 12 + 20, 16, 4},
    {WC_BUTTON, 1166, "&RGB", BS_AUTOCHECKBOX | WS_TABSTOP, 4, 38, 28, 10},
    {WC_BUTTON, 1168, "&HSB", BS_AUTOCHECKBOX | WS_TABSTOP, 34, 38, 28, 10},
    {WC_BUTTON, 1170, "&CMYK", BS_AUTOCHECKBOX | WS_TABSTOP, 64, 38, 30, 10, HIDDEN},
    {WC_BUTTON, 1172, "&Gray Scale", BS_AUTOCHECKBOX | WS_TABSTOP, 64, 38, 50, 10},
    // RGB
    {WC_BUTTON, 1167, "", BS_GROUPBOX, 2, 49, 116, 34},
    {WC_STATIC, 1221, "", SS_BITMAP, 4, 54, 4, 4},
    {WC_STATIC, 312, "Red :", SS_LEFT, 10, 54, 40, 8},
    {WC_STATIC, 1176, "", SS_LEFT, 56, 54, 24, 8},
    {WC_STATIC, 1179, "", SS_LEFT, 86, 54, 24, 8},
    {WC_STATIC, 1222, "", SS_BITMAP, 4, 63, 4, 4},
    {WC_STATIC, 313, "Green :", SS_LEFT, 10, 63, 40, 8},
    {WC_STATIC, 1177, "", SS_LEFT, 56, 63, 24, 8},
    {WC_STATIC, 1180, "", SS_LEFT, 86, 63, 24, 8},
    {WC_STATIC, 1223, "", SS_BITMAP, 4, 72, 4, 4},
    {WC_STATIC, 314, "Blue :", SS_LEFT, 10, 72, 40, 8},
    {WC_STATIC, 1178, "", SS_LEFT, 56, 72, 24, 8},
    {WC_STATIC, 1181, "", SS_LEFT, 86, 72, 24, 8},
    // HSB
    {WC_BUTTON, 1169, "", BS_GROUPBOX, 2, 83, 116, 34},
    {WC_STATIC, 1224, "", SS_BITMAP, 4, 88, 4, 4},
    {WC_STATIC, 1005, "Hue :", SS_LEFT, 10, 88, 40, 8},
    {WC_STATIC, 1182, "", SS_LEFT, 56, 88, 24, 8},
    {WC_STATIC, 1185, "", SS_LEFT, 86, 88, 24, 8},
    {WC_STATIC, 1213, "\xC2\xB0", SS_LEFT, 112, 88, 4, 8},
    {WC_STATIC, 1225, "", SS_BITMAP, 4, 97, 4, 4},
    {WC_STATIC, 1006, "Saturation :", SS_LEFT, 10, 97, 40, 8},
    {WC_STATIC, 1183, "", SS_LEFT, 56, 97, 24, 8},
    {WC_STATIC, 1186, "", SS_LEFT, 86, 97, 24, 8},
    {WC_STATIC, 1214, "%", SS_LEFT, 112, 97, 4, 8},
    {WC_STATIC, 1226, "", SS_BITMAP, 4, 106, 4, 4},
    {WC_STATIC, 1007, "Brightness :", SS_LEFT, 10, 106, 40, 8},
    {WC_STATIC, 1184, "", SS_LEFT, 56, 106, 24, 8},
    {WC_STATIC, 1187, "", SS_LEFT, 86, 106, 24, 8},
    {WC_STATIC, 1215, "%", SS_LEFT, 112, 106, 4, 8},
    // Gray
    {WC_BUTTON, 1173, "", BS_GROUPBOX, 2, 117, 116, 16},
    {WC_STATIC, 1231, "", SS_BITMAP, 4, 122, 4, 4},
    {WC_STATIC, 1212, "Lightness :", SS_LEFT, 10, 122, 40, 8},
    {WC_STATIC, 1196, "", SS_LEFT, 56, 122, 24, 8},
    {WC_STATIC, 1197, "", SS_LEFT, 86, 122, 24, 8},
    {WC_STATIC, 1220, "%", SS_LEFT, 112, 122, 4, 8},
    // CMYK, never filled
    {WC_BUTTON, 1171, "", BS_GROUPBOX, 2, 162, 116, 44},
    {WC_STATIC, 1227, "", SS_BITMAP, 4, 167, 4, 4},
    {WC_STATIC, 318, "Cyan :", SS_LEFT, 10, 167, 40, 8},
    {WC_STATIC, 1188, "", SS_LEFT, 56, 167, 24, 8},
    {WC_STATIC, 1189, "", SS_LEFT, 86, 167, 24, 8},
    {WC_STATIC, 1216, "%", SS_LEFT, 112, 167, 4, 8},
    {WC_STATIC, 1228, "", SS_BITMAP, 4, 176, 4, 4},
    {WC_STATIC, 319, "Magenta :", SS_LEFT, 10, 176, 40, 8},
    {WC_STATIC, 1190, "", SS_LEFT, 56, 176, 24, 8},
    {WC_STATIC, 1191, "", SS_LEFT, 86, 176, 24, 8},
    {WC_STATIC, 1217, "%", SS_LEFT, 112, 176, 4, 8},
    {WC_STATIC, 1229, "", SS_BITMAP, 4, 185, 4, 4},
    {WC_STATIC, 320, "Yellow :", SS_LEFT, 10, 185, 40, 8},
    {WC_STATIC, 1192, "", SS_LEFT, 56, 185, 24, 8},
    {WC_STATIC, 1193, "", SS_LEFT, 86, 185, 24, 8},
    {WC_STATIC, 1218, "%", SS_LEFT, 112, 185, 4, 8},
    {WC_STATIC, 1230, "", SS_BITMAP, 4, 194, 4, 4},
    {WC_STATIC, 321, "Black :", SS_LEFT, 10, 194, 40, 8},
    {WC_STATIC, 1194, "", SS_LEFT, 56, 194, 24, 8},
    {WC_STATIC, 1195, "", SS_LEFT, 86, 194, 24, 8},
    {WC_STATIC, 1219, "%", SS_LEFT, 112, 194, 4, 8},
    {WC_BUTTON, 1206, "", BS_GROUPBOX, 2, 206, 116, 16},
    {WC_STATIC, 1211, "Total Ink Density :", SS_LEFT, 6, 211, 60, 8},
    {WC_STATIC, 1232, "", SS_LEFT, 86, 211, 24, 8},
};

// Item order matters as much as position. The label "&R" comes directly before edit 1118, after
// the lock button 1132, because Alt+R moves the focus to the control that follows the label. In
// the Densitometer the In value sits at x 56 and the Out value at x 86, but their ids do not pair
// in one way: red is 1176 and 1179, a step of 3, as in the HSB group, while lightness is 1196 and
// 1197, a step of 1, as in the CMYK group. Code that computes one id from the other has to allow
// for both steps.
const DLG_TEMPLATE panelsTemplates[] = {
    {6463, "Colors", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 240, 252, "Tahoma", 8,
     colorPaletteItems, sizeof colorPaletteItems / sizeof colorPaletteItems[0]},
    {214, "Densitometer", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 120, 234, "Tahoma", 8,
     densitometerItems, sizeof densitometerItems / sizeof densitometerItems[0]},
};

} // namespace

// This declaration has to come before the definition. Without it the const set would be local to
// this file, and a reference to it from elsewhere would fail to link.
extern const DLG_TEMPLATE_SET dialogSet_panels;
// The templates stay in the unnamed namespace and are reached through this pointer and count. They
// are not sorted by id, 6463 coming before 214, so a search has to compare each id and cannot
// bisect. The strings they lead to are UTF-8: the degree sign of item 1213 is the two bytes C2 B0,
// which would show as two characters if read in a single-byte Western code page. The tables have
// static storage, so pointers into them stay valid while the program runs.
const DLG_TEMPLATE_SET dialogSet_panels = {panelsTemplates, sizeof panelsTemplates / sizeof panelsTemplates[0]};
