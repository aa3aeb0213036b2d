// The dialog templates of the texture choice (app/panels/textures): the
// texture picker, the Texture dialog of operations and brushes, and the
// Texture page.
#include "app/res/dialog_templates.h"

namespace {

constexpr uint32_t kTextureDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr uint32_t kLibraryCombo = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
constexpr uint32_t kStripPlace = SS_LEFT | SS_SUNKEN;

// The picker: the library list over the strip of its textures.
const DLG_ITEM_TEMPLATE textureSelectItems[] = {
    {WC_STATIC, IDC_STATIC, "Texture &Library:", SS_LEFT, 6, 8, 56, 8},
    {WC_COMBOBOX, 1246, "Custom", kLibraryCombo, 64, 6, 120, 80},
    {WC_STATIC, 1247, "", kStripPlace, 6, 24, 316, 56},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 218, 88, 50, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 272, 88, 50, 14},
};

// The Texture dialog: Enabled, the library list, the strip, the texture
// the dialog opened with, Apply, OK and Cancel.
const DLG_ITEM_TEMPLATE textureItems[] = {
    {WC_BUTTON, 1195, "&Enabled", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 6, 50, 10},
    {WC_STATIC, IDC_STATIC, "Texture &Library:", SS_LEFT, 6, 24, 56, 8},
    {WC_COMBOBOX, 1246, "Custom", kLibraryCombo, 64, 22, 120, 80},
    {WC_STATIC, 1247, "", kStripPlace, 6, 40, 316, 56},
    {WC_STATIC, 2186, "Original Texture:", SS_LEFT, 328, 6, 60, 8},
    {WC_STATIC, 2286, "No Texture", SS_CENTER | SS_SUNKEN, 328, 18, 60, 60},
    {WC_BUTTON, 1000, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 230, 6, 44, 14},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 280, 88, 50, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 336, 88, 50, 14},
};

// The Texture page: its window is never made, but its controls are named.
const DLG_ITEM_TEMPLATE texturePageItems[] = {
    {WC_BUTTON, 1243, "Use Texture", BS_PUSHBUTTON | WS_TABSTOP, 6, 6, 50, 14},
    {WC_STATIC, 1247, "", kStripPlace, 6, 24, 200, 56},
    {WC_STATIC, 1249, "", SS_SUNKEN, 210, 24, 40, 40},
};

const DLG_TEMPLATE textureTemplates[] = {
    {6345, "Texture", kTextureDialog, 0, 0, 328, 109, "Tahoma", 8, textureSelectItems,
     sizeof textureSelectItems / sizeof textureSelectItems[0]},
    {6347, "Texture", kTextureDialog, 0, 0, 392, 109, "Tahoma", 8, textureItems,
     sizeof textureItems / sizeof textureItems[0]},
    {6208, "Texture", WS_CHILD | DS_SETFONT, 0, 0, 256, 86, "Tahoma", 8, texturePageItems,
     sizeof texturePageItems / sizeof texturePageItems[0]},
};

} // namespace

extern const DLG_TEMPLATE_SET dialogSet_texture_dialogs;
const DLG_TEMPLATE_SET dialogSet_texture_dialogs = {textureTemplates,
                                                    sizeof textureTemplates / sizeof textureTemplates[0]};
