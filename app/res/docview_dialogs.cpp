// The dialog templates of the documents and views (app/docview/).
#include "app/res/dialog_templates.h"

#include <iterator>

namespace {

constexpr DLG_ITEM_TEMPLATE kProgressItems[] = {
    {WC_BUTTON, 2, "STOP", BS_PUSHBUTTON | WS_TABSTOP, 166, 28, 44, 14},
    {PROGRESS_CLASS, 2331, "Progress1", WS_BORDER, 6, 35, 154, 8},
    {WC_STATIC, IDC_STATIC, "Current Operation: ", SS_LEFT, 6, 4, 66, 8},
    {WC_STATIC, 2333, "unknown", SS_LEFT, 72, 4, 138, 8},
    {WC_STATIC, IDC_STATIC, "Processed :", SS_LEFT, 6, 14, 40, 8},
    {WC_STATIC, 2201, "Processing ", SS_LEFT, 46, 14, 60, 8},
    {WC_STATIC, IDC_STATIC, "Estimated Time Remaining: ", SS_LEFT, 6, 24, 94, 8},
    {WC_STATIC, 2334, "unknown", SS_LEFT, 100, 24, 60, 8},
};

// The rulers take the places of their bars' statics: 357 the ruler itself,
// 358 the corner where the left ruler meets the top one.
constexpr DLG_ITEM_TEMPLATE kTopRulerItems[] = {
    {WC_STATIC, 357, "", SS_LEFT, 0, 0, 400, 12},
};
constexpr DLG_ITEM_TEMPLATE kLeftRulerItems[] = {
    {WC_STATIC, 358, "", SS_NOTIFY, 0, 0, 13, 12},
    {WC_STATIC, 357, "", SS_LEFT, 0, 12, 13, 288},
};

constexpr DLG_TEMPLATE kDocviewTemplates[] = {
    // The picture window's ruler bars: across the top (349) and down the
    // left side (351), 19 pixels deep; the rulers draw themselves.
    {349, "", WS_CHILD, 0, 0, 400, 12, "MS Sans Serif", 8, kTopRulerItems, std::size(kTopRulerItems)},
    {351, "", WS_CHILD, 0, 0, 13, 300, "MS Sans Serif", 8, kLeftRulerItems, std::size(kLeftRulerItems)},
    {6445, "Progress Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 216, 47, "MS Sans Serif", 8,
     kProgressItems, std::size(kProgressItems)},
};

} // namespace

extern const DLG_TEMPLATE_SET dialogSet_docview_dialogs;
const DLG_TEMPLATE_SET dialogSet_docview_dialogs = {kDocviewTemplates, std::size(kDocviewTemplates)};
