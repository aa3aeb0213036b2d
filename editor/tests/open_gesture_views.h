// Two listed views of one picture, with a tool left in progress in the
// first by the press pair of a double-click (a press, then the second
// click; the release never reaches the editor).  Closing `view` leaves the
// picture open through `other`, so what the tool still shows in the
// picture's layers can be looked at.  The tool is the session's current
// one until the views go.
#pragma once

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "geometry/shape_events.h"

class OPEN_GESTURE_VIEWS {
public:
    OPEN_GESTURE_VIEWS(SESSION *session, PICTURE *picture, BRED_OP *tool, const FLOAT_POINT &at)
        : session(session), view(new BRED(picture)), other(new BRED(picture))
    {
        TOOL_SWITCHER *switcher = session->viewToolSwitcher();
        before = switcher->viewCurrentOp();
        switcher->setCurrentOp(tool);
        session->viewBredList()->addAtEnd(view);
        session->viewBredList()->addAtEnd(other);
        DOWN_EVENT down(at);
        view->handleEvent(down);
        MULTI_CLICK_EVENT second_click(at);
        view->handleEvent(second_click);
    }
    ~OPEN_GESTURE_VIEWS()
    {
        session->viewBredList()->removeMember(other);
        delete other;
        session->viewToolSwitcher()->setCurrentOp(before);
    }
    OPEN_GESTURE_VIEWS(const OPEN_GESTURE_VIEWS &) = delete;
    OPEN_GESTURE_VIEWS &operator=(const OPEN_GESTURE_VIEWS &) = delete;

    // Closes the view the gesture was left open in.
    void closeView() { session->closeBred(view); }

    SESSION *const session;
    BRED *const view;
    BRED *const other;

private:
    BRED_OP *before = nullptr;
};
