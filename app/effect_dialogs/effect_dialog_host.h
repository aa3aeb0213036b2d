// What an effect dialog asks of the session and of the shell's panels:
// performing and undoing on the current picture, the progress display, and
// the Operation List and texture toggle that only the shell has.  The
// session's own host serves unless the shell or a test installs another.
#pragma once

#include "foundation/types.h"

class BRED_OP;
class CWnd;
class PICTURE;

class EFFECT_DIALOG_HOST {
public:
    virtual ~EFFECT_DIALOG_HOST() = default;
    // The picture the dialog works on: the session's current one, or null.
    virtual PICTURE *currentPicture();
    // The colour model code of a picture (1 RGB, 12 CMYK, 13 grey, ...);
    // 1 without a picture.
    virtual int32_t colorModel(PICTURE *picture);
    // Performs through the session; an error stays pending.
    virtual void performOp(BRED_OP *op);
    // Re-renders an operation recorded in the picture in place, with its
    // current settings (the union of its old and new bounds), never
    // recording it a second time; an error stays pending.
    virtual void rerenderRecordedOp(PICTURE *picture, BRED_OP *op);
    // Takes back the last performance on the picture for good: the picture
    // returns to its last soft commit, and what was taken back is not left
    // behind to redo.  An error stays pending.
    virtual void takeBack(PICTURE *picture);
    virtual void softCommit(PICTURE *picture);
    virtual Boolean isSuspended(PICTURE *picture);
    virtual void beginProgress(const char *title);
    virtual void closeProgress();
    // The shell's panels: none without a shell.
    virtual void resetOpList() {}
    virtual void releaseTexture() {}
    // Shows the session's background colour (0x00BBGGRR) in the Tools and
    // Colors palettes where they are visible.
    virtual void showBackgroundColor(uint32_t) {}
    // A colour chosen by the user, starting from `initial` (0x00BBGGRR);
    // FALSE when the choice was cancelled.  The stand-in's colour dialog
    // unless the shell offers its Colors palette.
    virtual Boolean pickColor(CWnd *parent, uint32_t initial, uint32_t *picked);
    // The colour (0x00BBGGRR) of the picture shown under a screen point,
    // read through the picture view there; FALSE where no picture is
    // shown.  Nothing is read off the screen.
    virtual Boolean colorAtScreen(int32_t, int32_t, uint32_t *) { return FALSE; }
    // The Effect Brush Options dialog of the brush palettes, modal over the
    // effect dialog, showing `current`; TRUE when it ended with OK and a
    // change, `chosen` then holds the brush and the spacing.  Without the
    // palettes nothing can be chosen.
    struct BRUSH_SETTINGS {
        int column = 0;
        int category = 0;
        int row = 0;
        int percent = 0;  // edge factor, or spacing when chosen
    };
    virtual Boolean runBrushOptions(CWnd *, const BRUSH_SETTINGS &, BRUSH_SETTINGS *) { return FALSE; }
};

// The host in force: the installed one, else the session's.
EFFECT_DIALOG_HOST &effectDialogHost();
// Null puts the session's host back.
void installEffectDialogHost(EFFECT_DIALOG_HOST *host);
