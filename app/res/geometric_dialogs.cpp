// The transform and distortion dialogs' templates (app/effect_dialogs):
// the Before and After previews at the top, the transform's own group,
// the centre point for the transforms about a centre, the background
// colour where uncovered pixels take one, the opacity group and the
// buttons.
#include "app/res/dialog_templates.h"

namespace {

// The frames 1116 and 1115 differ in size, 59 by 60 against 78 by 75, so one scale does not fit
// both. Button 2192 has BS_BITMAP and an empty caption, so its face stays blank until an image is
// set. That number is the Apply button in the file-format dialogs, while Apply is 1000 in these.
// The enclosing box ends at 3 + 93 = 96, and the next group starts at 98.
#define GEOMETRIC_PREVIEWS                                                                                  \
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 3, 154, 93},                                                  \
        {WC_STATIC, IDC_STATIC, "Before:", SS_LEFT, 13, 11, 40, 8},                                           \
        {WC_STATIC, 1116, "", SS_BLACKFRAME, 13, 20, 59, 60},                                                 \
        {WC_STATIC, IDC_STATIC, "After:", SS_LEFT, 80, 11, 40, 8},                                            \
        {WC_STATIC, 1115, "", SS_BLACKFRAME, 78, 18, 78, 75},                                                 \
        {WC_BUTTON, 2192, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 13, 80, 15, 15}

// All positions derive from top: the box is 27 high and the buttons end at top + 34 + 14 = top +
// 48. The template's height must be top + 55 to leave 7 units below them. The label 2200 and the
// percent sign 2201 have identifiers of their own, so code can reach them, which IDC_STATIC would
// not allow. The strip 1068 is a plain frame and draws no value by itself.
#define GEOMETRIC_OPACITY_AND_BUTTONS(top)                                                                   \
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, top, 154, 27},                                                \
        {WC_STATIC, 2200, "&Opacity:", SS_LEFT, 12, top + 10, 28, 8},                                         \
        {WC_EDIT, 1070, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 40, top + 8, 18, 12},         \
        {WC_STATIC, 1068, "", SS_BLACKFRAME, 61, top + 11, 84, 5},                                            \
        {WC_STATIC, 2201, "%", SS_LEFT, 149, top + 10, 8, 8},                                                 \
        {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 29, top + 34, 40, 14},                            \
        {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 74, top + 34, 40, 14},                           \
        {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 119, top + 34, 40, 14}

// The up-downs 1171 and 1173 lack UDS_SETBUDDYINT, so a click on an arrow does not change the
// edit's text; the dialog's code has to write the new coordinate. The Y row lies 14 units below
// the X row: with top at 138 the edits are at 148 and 162. The small frame 1197 has SS_NOTIFY, so
// it reports clicks to the dialog.
#define GEOMETRIC_CENTER(title, top)                                                                         \
    {WC_BUTTON, IDC_STATIC, title, BS_GROUPBOX, 7, top, 154, 40},                                             \
        {WC_STATIC, 6135, "X", SS_LEFT, 13, top + 12, 10, 8},                                                 \
        {WC_EDIT, 1170, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 24, top + 10, 40, 12},        \
        {UPDOWN_CLASS, 1171, "", UDS_ARROWKEYS | WS_TABSTOP, 64, top + 10, 10, 12},                           \
        {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 78, top + 12, 24, 8},                                      \
        {WC_STATIC, 6136, "Y", SS_LEFT, 13, top + 26, 10, 8},                                                 \
        {WC_EDIT, 1172, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 24, top + 24, 40, 12},        \
        {UPDOWN_CLASS, 1173, "", UDS_ARROWKEYS | WS_TABSTOP, 64, top + 24, 10, 12},                           \
        {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 78, top + 26, 24, 8},                                      \
        {WC_STATIC, 1197, "", SS_NOTIFY | SS_BLACKFRAME, 122, top + 12, 20, 20}

// Unlike the centre's arrows, 1199 has UDS_SETBUDDYINT and writes whole numbers into its buddy.
// The "o" sits 2 units above the label's line to pass for a degree sign. A static with
// SS_BLACKFRAME draws no text, so "Angle Wheel" does not appear on screen.
#define GEOMETRIC_ANGLE(title, top)                                                                          \
    {WC_BUTTON, IDC_STATIC, title, BS_GROUPBOX, 7, top, 154, 38},                                             \
        {WC_STATIC, IDC_STATIC, "An&gle:", SS_LEFT, 12, top + 12, 30, 8},                                     \
        {WC_EDIT, 1200, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 44, top + 10, 24, 12},        \
        {UPDOWN_CLASS, 1199, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 68, top + 10, 10, 12},         \
        {WC_STATIC, IDC_STATIC, "o", SS_LEFT, 80, top + 10, 6, 8},                                            \
        {WC_STATIC, 1191, "Angle Wheel", SS_BLACKFRAME, 120, top + 5, 30, 30}

// The colour field 6393 needs SS_NOTIFY, since a static control does not report clicks without it.
#define GEOMETRIC_BACKGROUND(top)                                                                            \
    {WC_BUTTON, IDC_STATIC, "Background Color:", BS_GROUPBOX, 7, top, 154, 24},                              \
        {WC_STATIC, 6393, "", SS_NOTIFY | SS_BLACKFRAME, 13, top + 9, 40, 11}

// The groups are stacked by hand with 2 units between them: the angle covers 98 to 136, the centre
// 138 to 178, the background 180 to 204, and the opacity starts at 206. A change to one group's
// height means moving every top below it as well as the template's height.
const DLG_ITEM_TEMPLATE flipItems[] = {
    GEOMETRIC_PREVIEWS,
    GEOMETRIC_ANGLE("Flip Selection:", 98),
    GEOMETRIC_CENTER("Flip Center Point:", 138),
    GEOMETRIC_BACKGROUND(180),
    GEOMETRIC_OPACITY_AND_BUTTONS(206),
};

// Apart from the two group titles this is the Flip layout, with the same identifiers and
// positions, so a change to a shared macro reaches both dialogs.
const DLG_ITEM_TEMPLATE rotateItems[] = {
    GEOMETRIC_PREVIEWS,
    GEOMETRIC_ANGLE("Rotate Selection:", 98),
    GEOMETRIC_CENTER("Rotate Center Point:", 138),
    GEOMETRIC_BACKGROUND(180),
    GEOMETRIC_OPACITY_AND_BUTTONS(206),
};

// WS_GROUP on the edit 1165 closes the Enlarge and Reduce pair. Enlarge comes first although its
// identifier, 2262, is the higher one. The up-downs do not write to their edits by themselves, so
// the dialog's code has to set the text. The box ends at 98 + 58 = 156, which puts the centre
// group at 158.
const DLG_ITEM_TEMPLATE scaleItems[] = {
    GEOMETRIC_PREVIEWS,
    {WC_BUTTON, IDC_STATIC, "Scale Selection:", BS_GROUPBOX, 7, 98, 154, 58},
    {WC_BUTTON, 2262, "&Enlarge", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 13, 108, 50, 10},
    {WC_BUTTON, 2261, "&Reduce", BS_AUTORADIOBUTTON, 70, 108, 50, 10},
    {WC_STATIC, 6135, "X", SS_LEFT, 13, 124, 10, 8},
    {WC_EDIT, 1165, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_GROUP | WS_TABSTOP, 24, 122, 30, 12},
    {UPDOWN_CLASS, 1166, "", UDS_ARROWKEYS | WS_TABSTOP, 54, 122, 10, 12},
    {WC_STATIC, 6136, "Y", SS_LEFT, 70, 124, 10, 8},
    {WC_EDIT, 1167, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 81, 122, 30, 12},
    {UPDOWN_CLASS, 1168, "", UDS_ARROWKEYS | WS_TABSTOP, 111, 122, 10, 12},
    {WC_BUTTON, 1202, "Constrain &Proportions", BS_AUTOCHECKBOX | WS_TABSTOP, 13, 140, 100, 10},
    GEOMETRIC_CENTER("Scale Center Point:", 158),
    GEOMETRIC_OPACITY_AND_BUTTONS(200),
};

// Identifiers 1165 to 1168 are the X and Y fields of Scale as well, but here they hold distances
// in pixels. The strips 1169 and 246 run from 12 to 156, and the right-aligned captions end at 116
// + 40 = 156, flush with them. As in Scale, the arrows leave the edit text to the dialog's code.
const DLG_ITEM_TEMPLATE shiftItems[] = {
    GEOMETRIC_PREVIEWS,
    {WC_BUTTON, IDC_STATIC, "Shift Selection:", BS_GROUPBOX, 7, 98, 154, 74},
    {WC_STATIC, IDC_STATIC, "&Horizontal:", SS_LEFT, 12, 110, 40, 8},
    {WC_EDIT, 1165, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 54, 108, 40, 12},
    {UPDOWN_CLASS, 1166, "", UDS_ARROWKEYS | WS_TABSTOP, 94, 108, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 108, 110, 24, 8},
    {WC_STATIC, 1169, "", SS_BLACKFRAME, 12, 124, 144, 5},
    {WC_STATIC, IDC_STATIC, "<- Left", SS_LEFT, 12, 131, 40, 8},
    {WC_STATIC, IDC_STATIC, "Right ->", SS_RIGHT, 116, 131, 40, 8},
    {WC_STATIC, IDC_STATIC, "&Vertical:", SS_LEFT, 12, 145, 40, 8},
    {WC_EDIT, 1167, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 54, 143, 40, 12},
    {UPDOWN_CLASS, 1168, "", UDS_ARROWKEYS | WS_TABSTOP, 94, 143, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 108, 145, 24, 8},
    {WC_STATIC, 246, "", SS_BLACKFRAME, 12, 158, 144, 5},
    {WC_STATIC, IDC_STATIC, "<- Up", SS_LEFT, 12, 164, 40, 8},
    {WC_STATIC, IDC_STATIC, "Down ->", SS_RIGHT, 116, 164, 40, 8},
    GEOMETRIC_OPACITY_AND_BUTTONS(174),
};

// The angle items are written out because they share one box with the amplitude and the spacing,
// but they keep the identifiers 1200, 1199 and 1191 of GEOMETRIC_ANGLE. 1202 is an up-down here
// and the "Constrain Proportions" check box in Scale, so an identifier has a meaning only together
// with its dialog. The three up-downs have UDS_SETBUDDYINT and fill in their buddies themselves.
const DLG_ITEM_TEMPLATE rippleItems[] = {
    GEOMETRIC_PREVIEWS,
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 66},
    {WC_STATIC, IDC_STATIC, "An&gle:", SS_LEFT, 12, 108, 40, 8},
    {WC_EDIT, 1200, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 54, 106, 24, 12},
    {UPDOWN_CLASS, 1199, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 78, 106, 10, 12},
    {WC_STATIC, IDC_STATIC, "o", SS_LEFT, 90, 106, 6, 8},
    {WC_STATIC, 1191, "Angle Wheel", SS_BLACKFRAME, 124, 104, 28, 27},
    {WC_STATIC, IDC_STATIC, "A&mplitude:", SS_LEFT, 12, 124, 40, 8},
    {WC_EDIT, 1201, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 54, 122, 24, 12},
    {UPDOWN_CLASS, 1202, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 78, 122, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 92, 124, 24, 8},
    {WC_STATIC, IDC_STATIC, "&Spacing:", SS_LEFT, 12, 140, 40, 8},
    {WC_EDIT, 1203, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 54, 138, 24, 12},
    {UPDOWN_CLASS, 1204, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 78, 138, 10, 12},
    {WC_STATIC, IDC_STATIC, "Pixels", SS_LEFT, 92, 140, 24, 8},
    {WC_BUTTON, 2314, "&Wrap Around", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 152, 60, 10},
    {WC_BUTTON, 2315, "&Repeat Edge Pixels", BS_AUTORADIOBUTTON, 74, 152, 84, 10},
    GEOMETRIC_OPACITY_AND_BUTTONS(166),
};

// The drawing is laid out wider than 100 pixels at the fixed base units.
const DLG_ITEM_TEMPLATE twirlItems[] = {
    GEOMETRIC_PREVIEWS,
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 94},
    {WC_STATIC, IDC_STATIC, "An&gle:", SS_LEFT, 12, 108, 26, 8},
    {WC_EDIT, 1200, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 40, 106, 24, 12},
    {UPDOWN_CLASS, 1199, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 64, 106, 10, 12},
    {WC_STATIC, IDC_STATIC, "o", SS_LEFT, 76, 106, 6, 8},
    {WC_STATIC, 1198, "", SS_BLACKFRAME, 86, 104, 72, 41},
    {WC_STATIC, 1169, "", SS_BLACKFRAME, 86, 180, 72, 5},
    {WC_BUTTON, 1243, "&Reset", BS_PUSHBUTTON | WS_TABSTOP, 12, 124, 40, 14},
    GEOMETRIC_OPACITY_AND_BUTTONS(194),
};

// The up-down's identifier, 1004, is one below its edit's, 1005, the reverse of the centre and
// shift pairs. The up-down writes whole numbers only. With a single box from 98 to 122, the
// opacity group can start at 124.
const DLG_ITEM_TEMPLATE magnifyItems[] = {
    GEOMETRIC_PREVIEWS,
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 98, 154, 24},
    {WC_STATIC, IDC_STATIC, "&Magnification Factor:", SS_LEFT, 12, 108, 76, 8},
    {WC_EDIT, 1005, "", ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 90, 106, 24, 12},
    {UPDOWN_CLASS, 1004, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_TABSTOP, 114, 106, 10, 12},
    {WC_STATIC, IDC_STATIC, "X", SS_LEFT, 128, 108, 10, 8},
    GEOMETRIC_OPACITY_AND_BUTTONS(124),
};

// The fixed width of 168 is the 154 units of the group boxes plus a margin of 7 on either side.
// The count comes from sizeof, so items must be the array itself; a pointer would give a wrong
// count.
#define GEOMETRIC_TEMPLATE(id, caption, height, items)                                                       \
    {id, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, height, "Tahoma", \
     8, items, sizeof items / sizeof items[0]}

// Each height is the top passed to GEOMETRIC_OPACITY_AND_BUTTONS plus 55: Flip has 206 + 55 = 261,
// Shift 174 + 55 = 229 and Magnify 124 + 55 = 179. Change the two together, or the buttons lose
// their lower margin or are cut off. The rows follow no order of identifiers.
const DLG_TEMPLATE geometricTemplates[] = {
    GEOMETRIC_TEMPLATE(6195, "Flip", 261, flipItems),
    GEOMETRIC_TEMPLATE(6192, "Rotate", 261, rotateItems),
    GEOMETRIC_TEMPLATE(6193, "Scale", 255, scaleItems),
    GEOMETRIC_TEMPLATE(6181, "Shift", 229, shiftItems),
    GEOMETRIC_TEMPLATE(12000, "Ripple", 221, rippleItems),
    GEOMETRIC_TEMPLATE(6201, "Twirl", 249, twirlItems),
    GEOMETRIC_TEMPLATE(20492, "Magnify", 179, magnifyItems),
};

#undef GEOMETRIC_TEMPLATE
#undef GEOMETRIC_BACKGROUND
#undef GEOMETRIC_ANGLE
#undef GEOMETRIC_CENTER
#undef GEOMETRIC_OPACITY_AND_BUTTONS
#undef GEOMETRIC_PREVIEWS

} // namespace

// Without this declaration the const definition below would have internal linkage and other source
// files could not refer to it.
extern const DLG_TEMPLATE_SET dialogSet_geometric_dialogs;
const DLG_TEMPLATE_SET dialogSet_geometric_dialogs = {geometricTemplates,
                                                      sizeof geometricTemplates / sizeof geometricTemplates[0]};
