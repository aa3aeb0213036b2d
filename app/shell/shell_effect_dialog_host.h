// The effect dialogs' host in the program: the session's own, plus what
// only the shell can answer.  The eyedroppers of the colour dialogs read
// the picture shown under a screen point through the picture view there
// (the view's canvas maps the point to a picture pixel and gives the
// colour it shows), never off the screen; the colour model is the pixel
// type the picture renders to, which is its own pixel type until an
// effect works on one channel.
#pragma once

#include "app/afx/afx_core.h"
#include "app/effect_dialogs/effect_dialog_host.h"

class CTessalyApp;
class CTessalyView;

class SHELL_EFFECT_DIALOG_HOST : public EFFECT_DIALOG_HOST {
public:
    explicit SHELL_EFFECT_DIALOG_HOST(CTessalyApp *app) : m_app(app) {}

    int32_t colorModel(PICTURE *picture) override;
    Boolean colorAtScreen(int32_t x, int32_t y, uint32_t *rgb) override;

    // The colour (0x00BBGGRR) the view shows of its picture at a client
    // point; FALSE outside the picture or without one.
    static Boolean ColorAtClientPoint(CTessalyView *view, CPoint client, uint32_t *rgb);

private:
    CTessalyApp *m_app;
};
