// Opening an operation of the Operation List again: which editor an
// operation kind gets, and the host through which the lens editor opens
// the editors that live above it (the brush and tool options panels),
// which the shell implements.  A lens opens the Lens Setup dialog over it.
#pragma once

#include "app/afx/afx_core.h"

#include <cstdint>

class BRED_OP;
class CToolOptionsPanel;
class CWnd;
class GRAPHIC;

enum class OP_EDITOR {
    NONE,          // the kind opens nothing
    EFFECT_DIALOG, // the effect's own dialog over the operation
    BRUSH_PANEL,   // the brush or tool options panel of the kind
    PLUG_IN,       // the plug-in's own dialog
};

// The editor of an operation kind.  `wrapped`: painted by a stroke
// operation; `area`: its interpreter fills a whole area (working limit
// 800).  For kind 56 inside a stroke, `innerKind` is the kind the inner
// stroke operation paints.
OP_EDITOR ChooseOperationEditor(int32_t kind, bool wrapped, bool area, int32_t innerKind);

// A brush or tool options panel: its template and caption, and the panel
// in edit mode without a parent (null while the kind has none built).
struct BRUSH_PANEL_ENTRY {
    int32_t kind;
    UINT nTemplate;
    const char *caption;
    CToolOptionsPanel *(*create)() = nullptr;
};
// The panel of a kind; null for a kind without one.
const BRUSH_PANEL_ENTRY *FindBrushPanel(int32_t kind);

// What the lens editor asks of the program to open the editors above it.
class OPERATION_EDIT_HOST {
public:
    virtual ~OPERATION_EDIT_HOST() = default;
    static OPERATION_EDIT_HOST *current() { return installed; }
    static void install(OPERATION_EDIT_HOST *host) { installed = host; }

    // The parent of the dialogs (the main window); null for none.
    virtual CWnd *MainWindow() = 0;
    // The panel, in edit mode without a parent, given the operation and
    // the graphic, run as a modal dialog.  Without a host the lens editor
    // runs the entry's panel itself.
    virtual void RunBrushPanel(const BRUSH_PANEL_ENTRY &panel, BRED_OP *op, GRAPHIC *graphic) = 0;

private:
    static inline OPERATION_EDIT_HOST *installed = nullptr;
};
