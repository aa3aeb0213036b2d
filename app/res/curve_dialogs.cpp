// The templates of the dialogs that draw their settings: Shear and
// Perspective (a line drawing between two sliders), Wave and CWave (a
// wave editor with one edit a point) and Tone Cast (the tone-curve
// editor).  The drawings take their places from placeholder items.
#include "app/res/dialog_templates.h"

namespace {

// Holds the constant data for five effect dialogs whose settings are drawn as lines, waves or a
// curve. Each item array starts with CURVE_PREVIEWS and ends with CURVE_OPACITY_AND_BUTTONS;
// between them stand the dialog's own controls, with framed statics as placeholders for the
// drawings. CURVE_TEMPLATE joins each array to its ID, caption and size in curveTemplates, and
// dialogSet_curve_dialogs exports the table. Rows are listed in tab order, and a shared macro
// changes every dialog that uses it.
#define CURVE_PREVIEWS                                                                                      \
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 3, 154, 93},                                                  \
        {WC_STATIC, IDC_STATIC, "Before:", SS_LEFT, 13, 11, 40, 8},                                           \
        {WC_STATIC, 1116, "", SS_BLACKFRAME, 13, 20, 59, 60},                                                 \
        {WC_STATIC, IDC_STATIC, "After:", SS_LEFT, 80, 11, 40, 8},                                            \
        {WC_STATIC, 1115, "", SS_BLACKFRAME, 78, 18, 78, 75},                                                 \
        {WC_BUTTON, 2192, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 13, 80, 15, 15}

// Expands to eight rows below top. The buttons start at top + 34 and end at top + 48, and each of
// the five templates is top + 50 high: Shear passes 256 and is 306 high. Whoever moves top has to
// change the height in curveTemplates by the same amount. Unlike the plain labels, 2200 and 2201
// have IDs, so code can reach the caption and the percent sign.
#define CURVE_OPACITY_AND_BUTTONS(top)                                                                       \
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, top, 154, 27},                                                \
        {WC_STATIC, 2200, "&Opacity:", SS_LEFT, 12, top + 10, 28, 8},                                         \
        {WC_EDIT, 1070, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 40, top + 8, 18, 12},         \
        {WC_STATIC, 1068, "", SS_BLACKFRAME, 61, top + 11, 84, 5},                                            \
        {WC_STATIC, 2201, "%", SS_LEFT, 149, top + 10, 8, 8},                                                 \
        {WC_BUTTON, 1, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 29, top + 34, 40, 14},                           \
        {WC_BUTTON, 2, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 74, top + 34, 40, 14},                          \
        {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 119, top + 34, 40, 14}

// The box is 24 high and the opacity box follows 2 units below it, so the next macro's top is this
// one plus 26: 230 and 256 in Shear, 198 and 224 in Perspective. SS_NOTIFY lets the colour field
// report clicks.
#define CURVE_BACKGROUND(top)                                                                                \
    {WC_BUTTON, IDC_STATIC, "Background Color:", BS_GROUPBOX, 7, top, 154, 24},                              \
        {WC_STATIC, 6393, "", SS_NOTIFY | SS_BLACKFRAME, 13, top + 9, 40, 11}

// The two directions beside their edits; the drawing with its sliders to
// the right (the drawing's square is laid out from its width).
#define CURVE_DIRECTIONS(title, height, unit)                                                                \
    {WC_BUTTON, IDC_STATIC, title, BS_GROUPBOX, 7, 98, 154, height},                                          \
        {WC_BUTTON, 1195, "", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 112, 10, 10},                   \
        {WC_STATIC, 6135, "X", SS_LEFT, 23, 113, 8, 8},                                                       \
        {WC_EDIT, 1165, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 31, 111, 30, 12},             \
        {UPDOWN_CLASS, 1166, "", UDS_ARROWKEYS | WS_TABSTOP, 61, 111, 10, 12},                                \
        {WC_STATIC, IDC_STATIC, unit, SS_LEFT, 73, 113, 16, 8},                                               \
        {WC_BUTTON, 1196, "", BS_AUTORADIOBUTTON, 12, 132, 10, 10},                                           \
        {WC_STATIC, 6136, "Y", SS_LEFT, 23, 133, 8, 8},                                                       \
        {WC_EDIT, 1167, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 31, 131, 30, 12},             \
        {UPDOWN_CLASS, 1168, "", UDS_ARROWKEYS | WS_TABSTOP, 61, 131, 10, 12}

// CURVE_DIRECTIONS writes the unit for the X row only, so the row after it adds the one for Y at
// the same x, 73. Slider 1169 has the drawing's left edge and width, 94 and 50, and has to move
// with placeholder 1198. The labels 6135 and 6136 appear both in the direction rows and at the
// centre point; GetDlgItem returns the first match, the direction label.
const DLG_ITEM_TEMPLATE shearItems[] = {
    CURVE_PREVIEWS,
    CURVE_DIRECTIONS("Shear Selection:", 88, "Pixels"),
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 73, 133, 16, 8},
    {WC_STATIC, 1198, "", SS_BLACKFRAME, 94, 108, 50, 37},
    {WC_STATIC, 246, "", SS_BLACKFRAME, 146, 108, 7, 50},
    {WC_STATIC, 1169, "", SS_BLACKFRAME, 94, 172, 50, 6},
    {WC_BUTTON, IDC_STATIC, "Shear Center Point:", BS_GROUPBOX, 7, 188, 154, 40},
    {WC_STATIC, 6135, "X", SS_LEFT, 13, 200, 10, 8},
    {WC_EDIT, 1170, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 24, 198, 40, 12},
    {UPDOWN_CLASS, 1171, "", UDS_ARROWKEYS | WS_TABSTOP, 64, 198, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 78, 200, 24, 8},
    {WC_STATIC, 6136, "Y", SS_LEFT, 13, 214, 10, 8},
    {WC_EDIT, 1172, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 24, 212, 40, 12},
    {UPDOWN_CLASS, 1173, "", UDS_ARROWKEYS | WS_TABSTOP, 64, 212, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 78, 214, 24, 8},
    {WC_STATIC, 1197, "", SS_NOTIFY | SS_BLACKFRAME, 122, 200, 20, 20},
    CURVE_BACKGROUND(230),
    CURVE_OPACITY_AND_BUTTONS(256),
};

// Keeps Shear's IDs for the drawing (1198), the upright slider (246) and the level one (1169),
// with other places and sizes. There is no centre point box, so the background box comes straight
// after the direction box, which ends at 98 + 98 = 196.
const DLG_ITEM_TEMPLATE perspectiveItems[] = {
    CURVE_PREVIEWS,
    CURVE_DIRECTIONS("Transform Selection:", 98, "%"),
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 73, 133, 16, 8},
    {WC_STATIC, 1198, "", SS_BLACKFRAME, 82, 106, 60, 41},
    {WC_STATIC, 246, "", SS_BLACKFRAME, 152, 106, 7, 62},
    {WC_STATIC, 1169, "", SS_BLACKFRAME, 82, 176, 68, 6},
    CURVE_BACKGROUND(198),
    CURVE_OPACITY_AND_BUTTONS(224),
};

// The wave grid (228 pixels a side from the placeholder's corner), the
// vertical profile's edits down its right, the horizontal profile's under
// it, the rotations and resets beside.
#define WAVE_EDIT(id, x, y)                                                                                  \
    {WC_EDIT, id, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, x, y, 18, 12},                      \
        {UPDOWN_CLASS, id + 1, "", UDS_ARROWKEYS | WS_TABSTOP, x + 18, y, 7, 12}

// WAVE_EDIT gives each spin control the edit's ID plus 1: 2390 at x = 163 gets spin 2391 at 163 +
// 18 = 181. The seven edits under the grid use 2376 to 2389 and the seven at its right 2390 to
// 2403, so the edits are the even IDs and no number in the range is free. The lower edits are 25
// units apart, the width of an edit with its spin, and the last one, 2388, stands 14 lower than
// the others.
const DLG_ITEM_TEMPLATE waveItems[] = {
    CURVE_PREVIEWS,
    {WC_BUTTON, 1328, "Smooth", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 166, 10, 36, 14},
    {WC_COMBOBOX, 2408, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 166, 30,
     40, 60},
    {WC_BUTTON, 2372, "Symmetric", BS_AUTOCHECKBOX | WS_TABSTOP, 166, 50, 44, 10},
    {WC_BUTTON, 2373, "Seamless Edges", BS_AUTOCHECKBOX | WS_TABSTOP, 166, 64, 44, 18},
    {WC_STATIC, 2371, "", SS_BLACKFRAME, 7, 100, 152, 141},
    WAVE_EDIT(2390, 163, 104),
    WAVE_EDIT(2392, 163, 127),
    WAVE_EDIT(2394, 163, 150),
    WAVE_EDIT(2396, 163, 174),
    WAVE_EDIT(2398, 163, 197),
    WAVE_EDIT(2400, 163, 220),
    WAVE_EDIT(2402, 163, 236),
    WAVE_EDIT(2376, 4, 252),
    WAVE_EDIT(2378, 29, 252),
    WAVE_EDIT(2380, 54, 252),
    WAVE_EDIT(2382, 79, 252),
    WAVE_EDIT(2384, 104, 252),
    WAVE_EDIT(2386, 129, 252),
    WAVE_EDIT(2388, 154, 266),
    {WC_BUTTON, 2197, "L", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 7, 270, 16, 14},
    {WC_BUTTON, 2194, "R", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 25, 270, 16, 14},
    {WC_BUTTON, 2195, "U", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 43, 270, 16, 14},
    {WC_BUTTON, 2196, "D", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 61, 270, 16, 14},
    {WC_BUTTON, 2193, "Reset &H.", BS_PUSHBUTTON | WS_TABSTOP, 82, 270, 34, 14},
    {WC_BUTTON, 2191, "Reset &V.", BS_PUSHBUTTON | WS_TABSTOP, 118, 270, 34, 14},
    CURVE_OPACITY_AND_BUTTONS(286),
};

#undef WAVE_EDIT
// Takes the spin control's ID separately, because here it does not follow from the edit's: 1005
// goes with 1004, 1030 with 2184, 1017 with 1018. The calls in cwaveItems run counterclockwise
// around the shape, starting at the middle of the right side (146, 161), then the top right corner
// (146, 104), and ending at the bottom right (146, 222). Tab follows the same path.
#define CWAVE_EDIT(id, spin, x, y)                                                                           \
    {WC_EDIT, id, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, x, y, 18, 12},                      \
        {UPDOWN_CLASS, spin, "", UDS_ARROWKEYS | WS_TABSTOP, x + 18, y, 7, 12}

// The shape's control (164 pixels a side) with its eight edits around it,
// each beside the ray it moves.
const DLG_ITEM_TEMPLATE cwaveItems[] = {
    CURVE_PREVIEWS,
    {WC_STATIC, 2371, "", SS_BLACKFRAME, 34, 118, 110, 101},
    CWAVE_EDIT(1005, 1004, 146, 161),
    CWAVE_EDIT(1010, 1009, 146, 104),
    CWAVE_EDIT(1029, 1012, 77, 103),
    CWAVE_EDIT(1030, 2184, 8, 104),
    CWAVE_EDIT(2225, 2228, 8, 161),
    CWAVE_EDIT(1015, 2229, 8, 222),
    CWAVE_EDIT(2227, 2230, 77, 222),
    CWAVE_EDIT(1017, 1018, 146, 222),
    {WC_BUTTON, 1328, "Smooth", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 8, 238, 36, 14},
    {WC_COMBOBOX, 2408, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 48, 238,
     60, 60},
    {WC_BUTTON, 2410, "Clockwise", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 112, 238, 20, 14},
    {WC_BUTTON, 2409, "Counter Clockwise", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 134, 238, 20, 14},
    {WC_BUTTON, 2193, "&Reset", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 156, 238, 20, 14},
    CURVE_OPACITY_AND_BUTTONS(254),
};

#undef CWAVE_EDIT

// The curve area is laid out square from the placeholder's width.
const DLG_ITEM_TEMPLATE toneCastItems[] = {
    CURVE_PREVIEWS,
    {WC_STATIC, 1198, "", SS_BLACKFRAME, 10, 102, 120, 20},
    {WC_BUTTON, 1329, "Add", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 166, 104, 36, 16},
    {WC_BUTTON, 1328, "Smooth", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 166, 124, 36, 16},
    {WC_BUTTON, 1125, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 166, 144, 36, 16},
    {WC_BUTTON, 244, "&Default", BS_PUSHBUTTON | WS_TABSTOP, 166, 164, 36, 14},
    CURVE_OPACITY_AND_BUTTONS(208),
};

// Width is an argument because the dialogs differ in it. As sizeof counts the rows, items has to
// be the array itself.
#define CURVE_TEMPLATE(id, caption, width, height, items)                                                    \
    {id, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, width, height, "Tahoma", \
     8, items, sizeof items / sizeof items[0]}

// The shared boxes end at 7 + 154 = 161, so 168 is enough for Shear and Perspective; the other
// three are wider to hold controls to the right of that, such as Tone Cast's buttons, which end at
// 166 + 36 = 202 of 209. In Tone Cast the curve area grows downwards with the width of its
// placeholder, so a wider one also needs a larger top for the opacity box and a larger height
// here.
const DLG_TEMPLATE curveTemplates[] = {
    CURVE_TEMPLATE(6191, "Shear", 168, 306, shearItems),
    CURVE_TEMPLATE(6194, "Perspective", 168, 274, perspectiveItems),
    CURVE_TEMPLATE(6478, "Wave", 210, 336, waveItems),
    CURVE_TEMPLATE(6487, "CWave", 179, 304, cwaveItems),
    CURVE_TEMPLATE(6266, "Tone Cast", 209, 258, toneCastItems),
};

#undef CURVE_TEMPLATE
#undef CURVE_DIRECTIONS
#undef CURVE_BACKGROUND
#undef CURVE_OPACITY_AND_BUTTONS
#undef CURVE_PREVIEWS

} // namespace

// Needed before the definition: without extern the const set would stay local to this source file.
extern const DLG_TEMPLATE_SET dialogSet_curve_dialogs;
// The count follows from the array, so a new row in curveTemplates is exported without a change
// here.
const DLG_TEMPLATE_SET dialogSet_curve_dialogs = {curveTemplates, sizeof curveTemplates / sizeof curveTemplates[0]};
