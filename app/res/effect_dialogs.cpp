// The effect dialogs' templates (app/effect_dialogs): the plain dialog of
// the effects without parameters.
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

const DLG_TEMPLATE effectTemplates[] = {
    {6361, "Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, 57, "Tahoma", 8,
     plainEffectItems, sizeof plainEffectItems / sizeof plainEffectItems[0]},
};

} // namespace

extern const DLG_TEMPLATE_SET dialogSet_effect_dialogs;
const DLG_TEMPLATE_SET dialogSet_effect_dialogs = {effectTemplates, sizeof effectTemplates / sizeof effectTemplates[0]};
