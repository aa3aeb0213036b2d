// The commands that open the picture dialogs of the panels: Compute
// (Image menu), Rasterize to Image Clip (Lens menu), Reveal, and the
// Global Source Image List (Image menu), chained into the application's
// routing after its own map.  Each runs its dialog modally with no parent;
// the dialog itself performs on OK.
#pragma once

#include "app/afx/afx_core.h"

class CDialogCommands : public CCmdTarget {
public:
    enum : UINT {
        ID_IMAGE_COMPUTE = 32913,
        ID_EFFECTS_REVEAL = 32951,
        ID_LENS_RASTERIZE = 33001,
        ID_GLOBAL_SOURCES = 33850,
    };

    // Whether effects may be applied: the Operation List's Invert
    // Selection button is up.
    static BOOL EffectsAvailable();

protected:
    void OnCompute();
    void OnReveal();
    void OnRasterize();
    void OnGlobalSources();
    // Reveal: a reveal source is defined on another picture, the reveal
    // target is the current picture, one lens is selected and effects
    // are available.
    void OnUpdateReveal(CCmdUI *pCmdUI);
    // Rasterize: one lens selected and no source picture being edited for
    // the Fetch Image dialog.
    void OnUpdateRasterize(CCmdUI *pCmdUI);
    // The source list: not while a lens mask is being edited.
    void OnUpdateGlobalSources(CCmdUI *pCmdUI);

    DECLARE_MESSAGE_MAP()
};
