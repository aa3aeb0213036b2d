// A message host whose boxes, while they are up, run what the
// application's idle work runs: a report of any error still pending, as a
// real box's loop does.  The depth bound keeps a failing run from
// overflowing the stack.
#pragma once

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "platform/message_host.h"

class IDLE_REPORTING_HOST : public SCRIPTED_MESSAGE_HOST {
public:
    int32_t showMessageDialog(const char *text) override
    {
        return idle(SCRIPTED_MESSAGE_HOST::showMessageDialog(text));
    }
    int32_t showMessageBox(const char *text, const char *caption, int32_t style) override
    {
        return idle(SCRIPTED_MESSAGE_HOST::showMessageBox(text, caption, style));
    }

private:
    int32_t idle(int32_t answer)
    {
        if (depth < 8 && errorPending() && SESSION::current() != nullptr) {
            ++depth;
            SESSION::current()->handleError();
            --depth;
        }
        return answer;
    }
    int depth = 0;
};
