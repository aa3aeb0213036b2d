// The effect dialogs' templates (app/effect_dialogs): the plain dialog of
// the effects without parameters, and the parameter dialogs, which share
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

#define EFFECT_PREVIEWS(top)                                                                                 \
    {WC_BUTTON, IDC_STATIC, "", BS_GROUPBOX, 7, 3, 154, 93},                                                  \
        {WC_STATIC, IDC_STATIC, "Before:", SS_LEFT, 13, 11, 40, 8},                                           \
        {WC_STATIC, 1116, "", SS_BLACKFRAME, 13, 20, 59, 60},                                                 \
        {WC_STATIC, IDC_STATIC, "After:", SS_LEFT, 96, 11, 40, 8},                                            \
        {WC_STATIC, 1115, "", SS_BLACKFRAME, 96, 20, 59, 60},                                                 \
        {WC_BUTTON, 2192, "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 13, 80, 15, 15}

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

const DLG_TEMPLATE effectTemplates[] = {
    {257, "Add Noise", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, 176, "Tahoma", 8,
     addNoiseItems, sizeof addNoiseItems / sizeof addNoiseItems[0]},
    {6218, "Contrast", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, 188, "Tahoma", 8,
     contrastItems, sizeof contrastItems / sizeof contrastItems[0]},
    {20494, "Mosaic", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, 176, "Tahoma", 8,
     mosaicItems, sizeof mosaicItems / sizeof mosaicItems[0]},
    {6361, "Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, 57, "Tahoma", 8,
     plainEffectItems, sizeof plainEffectItems / sizeof plainEffectItems[0]},
};

} // namespace

extern const DLG_TEMPLATE_SET dialogSet_effect_dialogs;
const DLG_TEMPLATE_SET dialogSet_effect_dialogs = {effectTemplates, sizeof effectTemplates / sizeof effectTemplates[0]};
