// The templates of the two fills of app/lens_dialogs that paint through a
// picture.  Pattern Fill: the replace-what group with its Color, Source and
// Original rows and three previews, the colour behaviour, the tile method,
// the pattern library with its strip and an example of the pattern as it
// tiles, the opacity group and the buttons.  Highlighted Texture: the
// texture, the two colours, the light's angle on a dial, intensity, depth,
// highlight and the background and total opacity on a range slider.
#include "app/res/dialog_templates.h"

namespace {

// The user can only pick from the list, not type. Combo box 1124 adds owner drawing on top, so its
// rows appear only if the dialog handles WM_DRAWITEM.
constexpr uint32_t kPatternList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// WS_GROUP is left out because it goes on the first button of a group alone. Windows groups by
// item order and not by position, so the H, S and B buttons are listed column by column: choosing
// 1152 clears 1130 and 1133 and leaves 1131 and 1132 as they are. The "Source" label carries
// WS_GROUP to end the B column, and the "Pattern Library" label does the same for the tile methods
// 2207 to 2210. Reordering the rows to match the screen would break the groups.
constexpr uint32_t kPatternRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// ES_RIGHT aligns the digits at the right. Nothing limits the input to digits, so the reader has
// to check the text and its range.
constexpr uint32_t kPatternEdit = ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP;

// Each channel's column (H, S, B) is one radio group in the order Color,
// Source, Original.
const DLG_ITEM_TEMPLATE patternFillItems[] = {
    {WC_BUTTON, IDC_STATIC, "Replace &What?", BS_GROUPBOX, 4, 2, 170, 104},
    {WC_COMBOBOX, 1124, "", kPatternList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 13, 76, 80},
    {WC_STATIC, IDC_STATIC, "Color", SS_LEFT, 10, 34, 24, 8},
    {WC_STATIC, 1140, "", SS_NOTIFY | SS_SUNKEN, 36, 32, 14, 12},
    {WC_BUTTON, 1130, "H", kPatternRadio | WS_GROUP, 54, 33, 16, 10},
    {WC_BUTTON, 1152, "H", kPatternRadio, 54, 51, 16, 10},
    {WC_BUTTON, 1133, "H", kPatternRadio, 54, 69, 16, 10},
    {WC_BUTTON, 1131, "S", kPatternRadio | WS_GROUP, 72, 33, 16, 10},
    {WC_BUTTON, 1153, "S", kPatternRadio, 72, 51, 16, 10},
    {WC_BUTTON, 1134, "S", kPatternRadio, 72, 69, 16, 10},
    {WC_BUTTON, 1132, "B", kPatternRadio | WS_GROUP, 90, 33, 16, 10},
    {WC_BUTTON, 1154, "B", kPatternRadio, 90, 51, 16, 10},
    {WC_BUTTON, 1135, "B", kPatternRadio, 90, 69, 16, 10},
    {WC_STATIC, IDC_STATIC, "Source", SS_LEFT | WS_GROUP, 10, 52, 30, 8},
    {WC_STATIC, IDC_STATIC, "Original", SS_LEFT, 10, 70, 30, 8},
    {WC_STATIC, 1163, "", SS_LEFT, 108, 28, 14, 54},
    {WC_STATIC, 1151, "", SS_SUNKEN, 124, 13, 22, 22},
    {WC_STATIC, 1141, "", SS_SUNKEN, 124, 63, 22, 22},
    {WC_STATIC, 1142, "", SS_SUNKEN, 148, 38, 22, 22},
    {WC_STATIC, IDC_STATIC, "Result", SS_LEFT, 148, 62, 24, 8},
    {WC_BUTTON, IDC_STATIC, "Color Behavior:", BS_GROUPBOX, 178, 2, 80, 62},
    {WC_STATIC, IDC_STATIC, "Co&mbine:", SS_LEFT, 182, 14, 36, 8},
    {WC_COMBOBOX, 1002, "", kPatternList, 182, 23, 72, 60},
    {WC_STATIC, IDC_STATIC, "&Condition:", SS_LEFT, 182, 37, 40, 8},
    {WC_COMBOBOX, 1003, "", kPatternList, 182, 46, 72, 60},
    {WC_BUTTON, 2316, "Preserve Transparency", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 92, 100, 10},
    {WC_BUTTON, IDC_STATIC, "Tile Method:", BS_GROUPBOX, 178, 66, 80, 40},
    {WC_BUTTON, 2207, "Tile", kPatternRadio | WS_GROUP, 182, 77, 36, 10},
    {WC_BUTTON, 2208, "Flip V", kPatternRadio, 220, 77, 36, 10},
    {WC_BUTTON, 2209, "Flip H", kPatternRadio, 182, 91, 36, 10},
    {WC_BUTTON, 2210, "Both", kPatternRadio, 220, 91, 36, 10},
    {WC_STATIC, IDC_STATIC, "&Pattern Library:", SS_LEFT | WS_GROUP, 4, 112, 60, 8},
    {WC_COMBOBOX, 1246, "", kPatternList, 66, 110, 120, 80},
    {WC_STATIC, 1247, "", SS_BLACKFRAME, 4, 124, 182, 70},
    {WC_STATIC, IDC_STATIC, "Pattern Example:", SS_LEFT, 190, 112, 70, 8},
    {WC_STATIC, 2165, "", SS_SUNKEN, 190, 124, 71, 63},
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 4, 196, 182, 27},
    {WC_STATIC, IDC_STATIC, "&Opacity:", SS_LEFT, 9, 206, 28, 8},
    {WC_EDIT, 1070, "", kPatternEdit, 37, 204, 18, 12},
    {WC_STATIC, 1068, "", SS_BLACKFRAME, 58, 207, 112, 5},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 174, 206, 8, 8},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 190, 192, 34, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 226, 192, 34, 14},
    {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 190, 209, 34, 14},
};

// UDS_SETBUDDYINT makes the control write its position into the buddy edit. That raises EN_CHANGE
// just as typing does, so a handler that sets the spin position in response has to guard against
// calling itself again. The buddy must be set in code, because UDS_AUTOBUDDY is not used.
constexpr uint32_t kTextureSpin = UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | WS_TABSTOP;

// Each spin control has the id of its edit plus 1: 1200 and 1201 for the angle, 1204 and 1205 for
// intensity, 1202 and 1203 for depth. The id order differs from the order on screen, where
// intensity comes before depth. SS_NOTIFY on the colour boxes 1199 and 1274 and on the dial 1191
// makes them report clicks; the preview 1198 does not have it. The two opacity edits 2272 and 1071
// share the one slider place 2273, so a change in either has to be shown there.
const DLG_ITEM_TEMPLATE highlightedTextureItems[] = {
    {WC_STATIC, 1198, "", SS_SUNKEN, 6, 6, 50, 44},
    {WC_BUTTON, 1280, "&Texture....", BS_PUSHBUTTON | WS_TABSTOP, 62, 6, 78, 14},
    {WC_STATIC, IDC_STATIC, "Foreground Color:", SS_LEFT, 62, 25, 56, 8},
    {WC_STATIC, 1199, "", SS_NOTIFY | SS_SUNKEN, 120, 23, 20, 12},
    {WC_BUTTON, 1279, "Background &Color:", BS_AUTOCHECKBOX | WS_TABSTOP, 62, 39, 58, 10},
    {WC_STATIC, 1274, "", SS_NOTIFY | SS_SUNKEN, 120, 38, 20, 12},
    {WC_STATIC, IDC_STATIC, "An&gle:", SS_LEFT, 6, 60, 32, 8},
    {WC_EDIT, 1200, "", kPatternEdit, 40, 58, 30, 12},
    {UPDOWN_CLASS, 1201, "", kTextureSpin, 70, 58, 10, 12},
    {WC_STATIC, 1191, "", SS_NOTIFY, 98, 54, 40, 40},
    {WC_STATIC, IDC_STATIC, "&Intensity:", SS_LEFT, 6, 76, 34, 8},
    {WC_EDIT, 1204, "", kPatternEdit, 40, 74, 30, 12},
    {UPDOWN_CLASS, 1205, "", kTextureSpin, 70, 74, 10, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 84, 76, 8, 8},
    {WC_STATIC, IDC_STATIC, "&Depth:", SS_LEFT, 6, 92, 34, 8},
    {WC_EDIT, 1202, "", kPatternEdit, 40, 90, 30, 12},
    {UPDOWN_CLASS, 1203, "", kTextureSpin, 70, 90, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 84, 92, 24, 8},
    {WC_STATIC, IDC_STATIC, "&Highlight Intensity:", SS_LEFT, 6, 110, 70, 8},
    {WC_EDIT, 2270, "", kPatternEdit, 80, 108, 24, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 106, 110, 8, 8},
    {WC_STATIC, 2271, "", SS_BLACKFRAME, 6, 124, 134, 10},
    {WC_BUTTON, IDC_STATIC, "Opacity (%)", BS_GROUPBOX, 4, 140, 139, 62},
    {WC_STATIC, IDC_STATIC, "&Background:", SS_LEFT, 10, 154, 44, 8},
    {WC_EDIT, 2272, "", kPatternEdit, 56, 152, 24, 12},
    {WC_STATIC, IDC_STATIC, "T&otal:", SS_LEFT, 10, 170, 44, 8},
    {WC_EDIT, 1071, "", kPatternEdit, 56, 168, 24, 12},
    {WC_STATIC, 2273, "", SS_BLACKFRAME, 10, 186, 126, 10},
    {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 4, 222, 44, 14},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 52, 222, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 100, 222, 44, 14},
};

// Both dialogs use 1000 for Apply beside IDOK and IDCANCEL. Pattern Fill gives its library combo
// box the id 1246, as the Library dialog 6328 does, but it has no New button 1244, so code serving
// both has to cope when that control is not found.
const DLG_TEMPLATE patternFillTemplates[] = {
    {6231, "Highlighted Texture", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 147, 244,
     "Tahoma", 8, highlightedTextureItems, sizeof highlightedTextureItems / sizeof highlightedTextureItems[0]},
    {6232, "Pattern Fill", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 262, 228, "Tahoma",
     8, patternFillItems, sizeof patternFillItems / sizeof patternFillItems[0]},
};

} // namespace

// It gives the const set external linkage, which the definition alone would not.
extern const DLG_TEMPLATE_SET dialogSet_pattern_fill_dialog;
// The set holds only a pointer and a count, so the template table and both item tables must
// outlive its users; being static data, they do.
const DLG_TEMPLATE_SET dialogSet_pattern_fill_dialog = {patternFillTemplates,
                                                        sizeof patternFillTemplates / sizeof patternFillTemplates[0]};
