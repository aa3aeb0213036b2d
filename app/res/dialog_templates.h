// Dialog templates as data: a dialog's caption, style, size in dialog units
// and font, and its controls in tab order, each with its window class, id,
// text, style and rectangle in dialog units.  The stand-in (app/afx) turns
// dialog units into pixels with fixed base units, so a dialog looks the
// same on every machine whatever the fonts installed or chosen.
//
// Templates live in files of their own under app/res/ (one file per folder
// of dialogs).  A file defines a DIALOG_SET named after it and adds one
// line, DIALOG_SET(name), to app/res/dialog_sets.h; the file defines
// `const DLG_TEMPLATE_SET dialogSet_name`.
#pragma once

#include "app/res/window_styles.h"

#include <cstddef>
#include <cstdint>

struct DLG_ITEM_TEMPLATE {
    const char *className;  // WC_BUTTON, WC_EDIT, ... (window_styles.h)
    unsigned id;            // the control id; 0xFFFF (IDC_STATIC) for none
    const char *text;       // caption; "" for none
    uint32_t style;         // WS_CHILD | WS_VISIBLE are added ...
    int16_t x, y, cx, cy;   // dialog units
    uint32_t styleOff = 0;  // ... less these (WS_VISIBLE for a hidden item)
};

struct DLG_TEMPLATE {
    unsigned id;            // the template's resource number (IDD_...)
    const char *caption;
    uint32_t style;         // WS_POPUP | WS_CAPTION | DS_MODALFRAME ...
    int16_t x, y, cx, cy;   // the client area in dialog units
    const char *fontFace;   // shown with a fixed font of this size
    int16_t fontPoints;
    const DLG_ITEM_TEMPLATE *items;
    std::size_t count;
};

// One file's templates.
struct DLG_TEMPLATE_SET {
    const DLG_TEMPLATE *templates;
    std::size_t count;
};

constexpr unsigned IDC_STATIC = 0xFFFF;

// The template of a resource number, from every set; null when none.
const DLG_TEMPLATE *findDialogTemplate(unsigned id);

// Dialog units to pixels: four horizontal units make one base unit of 6
// pixels, eight vertical units one of 13, for every template.
constexpr int DLG_BASE_X = 6;
constexpr int DLG_BASE_Y = 13;
