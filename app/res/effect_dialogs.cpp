// The effect dialogs' templates (app/effect_dialogs): the plain dialog of
// the effects without parameters and the Erase dialog, and the parameter
// dialogs, which share
// one layout: the Before and After previews in a frame at the top, the
// parameter group, the opacity group, and the buttons.
#include "app/res/dialog_templates.h"

namespace {

// Opacity only: the brush button shows when the effect is edited through
// a brush-stroke host.
const DLG_ITEM_TEMPLATE plainEffectItems[] = {
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 3, 154, 27},
    {WC_STATIC, IDC_STATIC, "&Opacity:", SS_LEFT, 12, 13, 28, 8},
    {WC_EDIT, 1070, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 40, 11, 18, 12},
    {WC_STATIC, 1068, "", SS_BLACKFRAME, 61, 14, 84, 5},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 149, 13, 8, 8},
    {WC_BUTTON, 2192, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 7, 37, 15, 15},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 29, 37, 40, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 74, 37, 40, 14},
    {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 119, 37, 40, 14},
};

// Expands to six items without a closing comma, which the array using it supplies. The frame runs
// from 3 to 96 (3 + 93), and the parameter groups start at 98, two units below it. Control 1116 is
// the Before picture and 1115 the After one. The bitmap button 2192 takes the strip from 80 to 95
// under the Before picture; being listed here, it comes ahead of the parameters in tab order.
#define EFFECT_PREVIEWS(top)                                                                                 \
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 3, 154, 93},                                                  \
        {WC_STATIC, IDC_STATIC, "Before:", SS_LEFT, 13, 11, 40, 8},                                           \
        {WC_STATIC, 1116, "", SS_BLACKFRAME, 13, 20, 59, 60},                                                 \
        {WC_STATIC, IDC_STATIC, "After:", SS_LEFT, 96, 11, 40, 8},                                            \
        {WC_STATIC, 1115, "", SS_BLACKFRAME, 96, 20, 59, 60},                                                 \
        {WC_BUTTON, 2192, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 13, 80, 15, 15}

// Places every rectangle relative to top, so a dialog with a taller parameter group just passes a
// larger number. With 124 the opacity frame covers 124 to 151 and the buttons 158 to 172, in a
// dialog 176 high. The parameter dialogs all keep this relation, height = top + 52 (136 gives 188,
// 192 gives 244), so a change to one number needs the same change to the other, or the buttons are
// cut off or leave a gap.
#define EFFECT_OPACITY_AND_BUTTONS(top)                                                                      \
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, top, 154, 27},                                                \
        {WC_STATIC, IDC_STATIC, "&Opacity:", SS_LEFT, 12, top + 10, 28, 8},                                   \
        {WC_EDIT, 1070, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 40, top + 8, 18, 12},         \
        {WC_STATIC, 1068, "", SS_BLACKFRAME, 61, top + 11, 84, 5},                                            \
        {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 149, top + 10, 8, 8},                                           \
        {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 29, top + 34, 40, 14},                            \
        {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 74, top + 34, 40, 14},                           \
        {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 119, top + 34, 40, 14}

// A number in an edit with a spin button.
const DLG_ITEM_TEMPLATE addNoiseItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 24},
    {WC_STATIC, IDC_STATIC, "&Color Variance :", SS_LEFT, 12, 108, 58, 8},
    {WC_EDIT, 1005, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 72, 106, 24, 12},
    {UPDOWN_CLASS, 1004, "", WS_TABSTOP, 96, 106, 10, 12},
    {WC_STATIC, IDC_STATIC, "Color Levels", SS_LEFT, 110, 108, 46, 8},
    EFFECT_OPACITY_AND_BUTTONS(124),
};

// Keeps the ids and rows of Add Noise. The spin button has neither UDS_SETBUDDYINT nor
// UDS_ARROWKEYS, unlike one made by EFFECT_SPIN_ROW, so its style alone does not make it write its
// position into the edit or answer the arrow keys.
const DLG_ITEM_TEMPLATE mosaicItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 24},
    {WC_STATIC, IDC_STATIC, "&Tile Size:", SS_LEFT, 12, 108, 58, 8},
    {WC_EDIT, 1005, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 72, 106, 24, 12},
    {UPDOWN_CLASS, 1004, "", WS_TABSTOP, 96, 106, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels Square", SS_LEFT, 110, 108, 48, 8},
    EFFECT_OPACITY_AND_BUTTONS(124),
};

// A signed number in an edit with a slider.
const DLG_ITEM_TEMPLATE contrastItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 36},
    {WC_STATIC, IDC_STATIC, "&Contrast Level:", SS_LEFT, 12, 108, 58, 8},
    {WC_EDIT, 1005, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 72, 106, 24, 12},
    {WC_STATIC, 1006, "", SS_BLACKFRAME, 12, 121, 125, 5},
    {WC_STATIC, IDC_STATIC, "-", SS_CENTER, 10, 126, 6, 8},
    {WC_STATIC, IDC_STATIC, "0", SS_CENTER, 71, 126, 6, 8},
    {WC_STATIC, IDC_STATIC, "+", SS_CENTER, 133, 126, 6, 8},
    EFFECT_OPACITY_AND_BUTTONS(136),
};


// A number in an edit with its spin button and unit, at a row's top.
#define EFFECT_SPIN_ROW(y, label, edit, spin, unit)                                                          \
    {WC_STATIC, IDC_STATIC, label, SS_LEFT, 12, y + 2, 58, 8},                                               \
        {WC_EDIT, edit, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 72, y, 24, 12},               \
        {UPDOWN_CLASS, spin, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 96, y, 10, 12},              \
        {WC_STATIC, IDC_STATIC, unit, SS_LEFT, 110, y + 2, 48, 8}

// A number in an edit over a slider of the given width.
#define EFFECT_SLIDER_ROW(y, label, width)                                                                   \
    {WC_STATIC, IDC_STATIC, label, SS_LEFT, 12, y + 2, 58, 8},                                               \
        {WC_EDIT, 1005, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 72, y, 24, 12},               \
        {WC_STATIC, 1006, "", SS_BLACKFRAME, 12, y + 15, width, 5}

// Fills a whole DLG_TEMPLATE. The width is fixed at 168, the 154-unit frames plus a margin of 7 on
// each side, so only the height varies. The items argument must name the array itself: with a
// pointer, sizeof would give a wrong count.
#define EFFECT_TEMPLATE(id, caption, height, items)                                                          \
    {id, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, height, "Tahoma", \
     8, items, sizeof items / sizeof items[0]}

// Defines a complete array, so a use adds only the semicolon. The group covers 98 to 122 with its
// one row at 106, and the opacity part follows at 124. That makes 19 items: 6 for the previews, 1
// for the group, 4 for the row and 8 for the opacity part and buttons.
#define EFFECT_WINDOW_ITEMS(name)                                                                            \
    const DLG_ITEM_TEMPLATE name[] = {                                                                       \
        EFFECT_PREVIEWS(3),                                                                                  \
        {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 24},                                            \
        EFFECT_SPIN_ROW(106, "&Radius:", 1005, 1004, "Pixels"),                                             \
        EFFECT_OPACITY_AND_BUTTONS(124),                                                                     \
    }

// The four arrays hold equal items, so their dialogs differ only in id and caption. A change to
// the macro reaches all four; a dialog that needs another label, unit or row has to spell out its
// own array, as Reduce does below.
EFFECT_WINDOW_ITEMS(averageItems);
EFFECT_WINDOW_ITEMS(maximumItems);
EFFECT_WINDOW_ITEMS(medianItems);
EFFECT_WINDOW_ITEMS(minimumItems);

// Has the rows and ids of the four dialogs above, but the number is a factor with the unit X
// instead of a radius in pixels. Since 1005 and 1004 stay the same, the edit and its spin button
// are found in the same way.
const DLG_ITEM_TEMPLATE reduceItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 24},
    EFFECT_SPIN_ROW(106, "&Reduction Factor:", 1005, 1004, "X"),
    EFFECT_OPACITY_AND_BUTTONS(124),
};

// Two numbers with spin buttons.
const DLG_ITEM_TEMPLATE crystallizeItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 40},
    EFFECT_SPIN_ROW(106, "&Crystal Size:", 1005, 1004, "Pixels"),
    EFFECT_SPIN_ROW(122, "&Randomness:", 1010, 1009, ""),
    EFFECT_OPACITY_AND_BUTTONS(140),
};

// Rows are 12 units high and 16 apart, so the second one, at 122, ends at 134 inside a group that
// ends at 138. Compared with Reduce, the extra row moves the opacity part from 124 to 140 and the
// height from 176 to 192. The second row's edit is 1010 and its spin button 1009.
const DLG_ITEM_TEMPLATE photoGrainItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 40},
    EFFECT_SPIN_ROW(106, "&Color Levels:", 1005, 1004, "Colors"),
    EFFECT_SPIN_ROW(122, "&Grain Size:", 1010, 1009, "Pixels"),
    EFFECT_OPACITY_AND_BUTTONS(140),
};

// A number over a slider.
const DLG_ITEM_TEMPLATE brightenItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 36},
    EFFECT_SLIDER_ROW(106, "&Brightness:", 115),
    EFFECT_OPACITY_AND_BUTTONS(136),
};

// Only the label and its access key set these items apart from Brighten's. The row at 106 puts the
// slider at 121 to 126, from x 12 to 127, inside a group that ends at 134.
const DLG_ITEM_TEMPLATE darkenItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 36},
    EFFECT_SLIDER_ROW(106, "&Darkness:", 115),
    EFFECT_OPACITY_AND_BUTTONS(136),
};

// As in the other slider rows there is no spin button: the value shows in edit 1005 and on slider
// 1006, and nothing in the template ties the two together.
const DLG_ITEM_TEMPLATE despeckleItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 36},
    EFFECT_SLIDER_ROW(106, "&Smoothness:", 115),
    EFFECT_OPACITY_AND_BUTTONS(136),
};

// The slider is 128 wide where Brighten, Darken and Despeckle have 115, so it ends at 140 instead
// of 127, still clear of the frame's right edge at 161. Code that maps a position on the slider to
// a value cannot assume one width for all dialogs.
const DLG_ITEM_TEMPLATE traceContoursItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 36},
    EFFECT_SLIDER_ROW(106, "&Threshold Level:", 128),
    EFFECT_OPACITY_AND_BUTTONS(136),
};

// Two choices in the group "Apply:".
#define EFFECT_LEVEL_ITEMS(name, plain, more)                                                                \
    const DLG_ITEM_TEMPLATE name[] = {                                                                       \
        EFFECT_PREVIEWS(3),                                                                                  \
        {WC_BUTTON, IDC_STATIC, "Apply:", BS_GROUPBOX, 7, 98, 154, 36},                                      \
        {WC_BUTTON, 1009, plain, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 108, 70, 10},               \
        {WC_BUTTON, 1010, more, BS_AUTORADIOBUTTON, 14, 120, 70, 10},                                        \
        EFFECT_OPACITY_AND_BUTTONS(136),                                                                     \
    }

// The second argument becomes the caption of 1009 and the third that of 1010. WS_GROUP on the
// first button alone makes the two one set: checking either clears the other, and the arrow keys
// move between them.
EFFECT_LEVEL_ITEMS(blurItems, "&Blur", "Blur &More");
// Uses the same two ids as Blur, so in both dialogs 1010 is the More choice.
EFFECT_LEVEL_ITEMS(sharpenItems, "&Sharpen", "Sharpen &More");

// Holds two independent choices. WS_GROUP on 2187 and again on 2189 splits the four radio buttons
// into two sets; without the second one, picking Duplication would clear the choice of fields. The
// frames cover 98 to 122 and 124 to 148, which puts the opacity part at 150 and makes the dialog
// 202 high.
const DLG_ITEM_TEMPLATE deinterlaceItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "Eliminate:", BS_GROUPBOX, 7, 98, 154, 24},
    {WC_BUTTON, 2187, "Odd &Fields", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 108, 64, 10},
    {WC_BUTTON, 2188, "&Even Fields", BS_AUTORADIOBUTTON, 84, 108, 64, 10},
    {WC_BUTTON, IDC_STATIC, "Create new fields by:", BS_GROUPBOX, 7, 124, 154, 24},
    {WC_BUTTON, 2189, "&Duplication", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 134, 64, 10},
    {WC_BUTTON, 2190, "&Interpolation", BS_AUTORADIOBUTTON, 84, 134, 64, 10},
    EFFECT_OPACITY_AND_BUTTONS(150),
};

// An angle with its wheel.
const DLG_ITEM_TEMPLATE embossItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 54},
    {WC_STATIC, IDC_STATIC, "An&gle:", SS_LEFT, 12, 106, 40, 8},
    {WC_EDIT, 1005, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 54, 104, 24, 12},
    {UPDOWN_CLASS, 1004, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 78, 104, 10, 12},
    {WC_STATIC, 1191, "", SS_BLACKFRAME, 120, 104, 32, 32},
    {WC_STATIC, IDC_STATIC, "&Intensity:", SS_LEFT, 12, 122, 40, 8},
    {WC_EDIT, 1029, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 54, 120, 24, 12},
    {UPDOWN_CLASS, 1012, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 78, 120, 10, 12},
    {WC_STATIC, IDC_STATIC, "&Depth:", SS_LEFT, 12, 138, 40, 8},
    {WC_EDIT, 1010, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 54, 136, 24, 12},
    {UPDOWN_CLASS, 1009, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 78, 136, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 92, 138, 24, 8},
    {WC_BUTTON, IDC_STATIC, "Style:", BS_GROUPBOX, 7, 154, 154, 24},
    {WC_BUTTON, 1193, "&Normal", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 164, 44, 10},
    {WC_BUTTON, 1192, "Gra&y", BS_AUTORADIOBUTTON, 62, 164, 44, 10},
    {WC_BUTTON, 1190, "&Color", BS_AUTORADIOBUTTON, 110, 164, 44, 10},
    EFFECT_OPACITY_AND_BUTTONS(180),
};

// The wheel is static 1191, 32 units square, standing right of both number rows, so the group must
// reach below its end at 134 and closes at 138. UDS_SETBUDDYINT lets a spin button write into its
// buddy but does not choose one; without UDS_AUTOBUDDY the edit has to be assigned by code.
// Direction and Blend each begin with a WS_GROUP button, which keeps the two pairs from clearing
// each other. Ids hold for one dialog only: 1195 is a radio button here and a check box in
// Pointillize.
const DLG_ITEM_TEMPLATE motionBlurItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 40},
    {WC_STATIC, IDC_STATIC, "An&gle:", SS_LEFT, 12, 106, 40, 8},
    {WC_EDIT, 1005, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 54, 104, 24, 12},
    {UPDOWN_CLASS, 1004, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 78, 104, 10, 12},
    {WC_STATIC, 1191, "", SS_BLACKFRAME, 124, 102, 32, 32},
    {WC_STATIC, IDC_STATIC, "O&ffset:", SS_LEFT, 12, 122, 40, 8},
    {WC_EDIT, 1010, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 54, 120, 24, 12},
    {UPDOWN_CLASS, 1009, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 78, 120, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 92, 122, 24, 8},
    {WC_BUTTON, IDC_STATIC, "Direction:", BS_GROUPBOX, 7, 140, 154, 24},
    {WC_BUTTON, 1159, "&Directional ->", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 150, 64, 10},
    {WC_BUTTON, 1195, "&Non-Directional <->", BS_AUTORADIOBUTTON, 80, 150, 78, 10},
    {WC_BUTTON, IDC_STATIC, "Blend:", BS_GROUPBOX, 7, 166, 154, 24},
    {WC_BUTTON, 1158, "&Uniform", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 176, 64, 10},
    {WC_BUTTON, 1194, "De&creasing", BS_AUTORADIOBUTTON, 80, 176, 64, 10},
    EFFECT_OPACITY_AND_BUTTONS(192),
};

// A real radius whose spin button steps in tenths and has no buddy.
const DLG_ITEM_TEMPLATE gaussianBlurItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 24},
    {WC_STATIC, IDC_STATIC, "&Radius:", SS_LEFT, 12, 108, 58, 8},
    {WC_EDIT, 1005, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 72, 106, 24, 12},
    {UPDOWN_CLASS, 1004, "", WS_TABSTOP, 96, 106, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 110, 108, 48, 8},
    EFFECT_OPACITY_AND_BUTTONS(124),
};

// Three radio buttons form one set, opened by WS_GROUP on 1009. Since 1009 and 1010 are taken by
// them, the spin rows cannot use that pair as Crystallize does, and have 2365 with 1007 and 2051
// with 2052. The macro takes the edit first and the spin button second, whichever number is
// larger. The rows at 132 and 148 start 8 and 24 below the top of the second frame.
const DLG_ITEM_TEMPLATE diffuseItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "Apply:", BS_GROUPBOX, 7, 98, 154, 24},
    {WC_BUTTON, 1009, "&Normal", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 108, 44, 10},
    {WC_BUTTON, 1010, "If &Lighter", BS_AUTORADIOBUTTON, 58, 108, 48, 10},
    {WC_BUTTON, 1011, "If &Darker", BS_AUTORADIOBUTTON, 108, 108, 48, 10},
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 124, 154, 40},
    EFFECT_SPIN_ROW(132, "Dis&tance:", 2365, 1007, ""),
    EFFECT_SPIN_ROW(148, "&Size:", 2051, 2052, ""),
    EFFECT_OPACITY_AND_BUTTONS(166),
};

// Three spin rows at 106, 122 and 138 end at 150, and the colour row begins at 152, its label
// split over two statics of 8 units each. The colour box 2040 needs SS_NOTIFY, because a static
// without it sends its parent no click notification. The group ends at 170 (98 + 72), so the
// opacity part goes to 172 and the height is 224.
const DLG_ITEM_TEMPLATE pointillizeItems[] = {
    EFFECT_PREVIEWS(3),
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 72},
    EFFECT_SPIN_ROW(106, "&Density:", 1005, 1004, ""),
    EFFECT_SPIN_ROW(122, "&Color Variance:", 1010, 1009, "Color Levels"),
    EFFECT_SPIN_ROW(138, "Point Si&ze:", 1029, 1012, "Pixels"),
    {WC_STATIC, IDC_STATIC, "&Background", SS_LEFT, 12, 152, 44, 8},
    {WC_STATIC, IDC_STATIC, "Color", SS_LEFT, 12, 160, 44, 8},
    {WC_STATIC, 2040, "", SS_NOTIFY | SS_BLACKFRAME, 72, 154, 24, 12},
    {WC_BUTTON, 1195, "&Point Overlap", BS_AUTOCHECKBOX | WS_TABSTOP, 102, 156, 56, 10},
    EFFECT_OPACITY_AND_BUTTONS(172),
};

// No previews: the eraser's two modes, each with a bitmap button.
const DLG_ITEM_TEMPLATE eraseItems[] = {
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 3, 154, 52},
    {WC_BUTTON, 1271, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 12, 11, 20, 20},
    {WC_BUTTON, 1272, "Erase to the Original &Picture", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 36, 16, 120, 10},
    {WC_BUTTON, 1274, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 12, 33, 20, 20},
    {WC_BUTTON, 1273, "Erase &Inside Lens Only ", BS_AUTORADIOBUTTON, 36, 38, 120, 10},
    EFFECT_OPACITY_AND_BUTTONS(57),
};

// Lookup compares ids one by one, so the rows may stand in any order, but an id must not occur in
// another set, since the first match hides later ones. The table has to follow the item arrays, as
// sizeof needs their lengths. Sizes are client areas: Average, 168 by 176 units, becomes 168 * 6 /
// 4 = 252 by 176 * 13 / 8 = 286 pixels. Erase, with its opacity part at 57, is 111 high, two more
// than top + 52.
const DLG_TEMPLATE effectTemplates[] = {
    {257, "Add Noise", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, 176, "Tahoma", 8,
     addNoiseItems, sizeof addNoiseItems / sizeof addNoiseItems[0]},
    {6218, "Contrast", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, 188, "Tahoma", 8,
     contrastItems, sizeof contrastItems / sizeof contrastItems[0]},
    {20494, "Mosaic", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, 176, "Tahoma", 8,
     mosaicItems, sizeof mosaicItems / sizeof mosaicItems[0]},
    EFFECT_TEMPLATE(256, "Average", 176, averageItems),
    EFFECT_TEMPLATE(20489, "Maximum", 176, maximumItems),
    EFFECT_TEMPLATE(20491, "Median", 176, medianItems),
    EFFECT_TEMPLATE(20490, "Minimum", 176, minimumItems),
    EFFECT_TEMPLATE(20493, "Reduce", 176, reduceItems),
    EFFECT_TEMPLATE(258, "Crystallize", 192, crystallizeItems),
    EFFECT_TEMPLATE(259, "Photo Grain", 192, photoGrainItems),
    EFFECT_TEMPLATE(6217, "Brighten", 188, brightenItems),
    EFFECT_TEMPLATE(20500, "Darken", 188, darkenItems),
    EFFECT_TEMPLATE(6219, "Despeckle", 188, despeckleItems),
    EFFECT_TEMPLATE(20501, "Trace Contours", 188, traceContoursItems),
    EFFECT_TEMPLATE(260, "Blur", 188, blurItems),
    EFFECT_TEMPLATE(261, "Sharpen", 188, sharpenItems),
    EFFECT_TEMPLATE(6352, "De-interlace", 202, deinterlaceItems),
    EFFECT_TEMPLATE(20495, "Emboss", 232, embossItems),
    EFFECT_TEMPLATE(20496, "Motion Blur", 244, motionBlurItems),
    EFFECT_TEMPLATE(20499, "Gaussian Blur", 176, gaussianBlurItems),
    EFFECT_TEMPLATE(20498, "Diffuse", 218, diffuseItems),
    EFFECT_TEMPLATE(20497, "Pointillize", 224, pointillizeItems),
    EFFECT_TEMPLATE(6222, "Erase", 111, eraseItems),
    {6361, "Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, 57, "Tahoma", 8,
     plainEffectItems, sizeof plainEffectItems / sizeof plainEffectItems[0]},
};

} // namespace

// A const object at namespace scope has internal linkage in C++. This declaration makes it
// external, without which the reference to it in dialog_templates.cpp would not link.
extern const DLG_TEMPLATE_SET dialogSet_effect_dialogs;
// The name must match the DIALOG_SET(effect_dialogs) line, which puts the set into the lookup. Its
// pointers lead to static arrays, so a template handed out stays valid for the whole run.
const DLG_TEMPLATE_SET dialogSet_effect_dialogs = {effectTemplates, sizeof effectTemplates / sizeof effectTemplates[0]};
