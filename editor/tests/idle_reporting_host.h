// A message host whose boxes, while they are up, run what the
// application's idle work runs: a report of any error still pending, as a
// real box's loop does.  The depth bound keeps a failing run from
// overflowing the stack.
#pragma once

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "platform/message_host.h"

#include <string>
#include <vector>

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
    // The texts of the boxes shown so far, then forgets them.
    std::vector<std::string> takeTexts()
    {
        std::vector<std::string> texts;
        for (const SHOWN &box : shown)
            texts.push_back(box.text);
        shown.clear();
        return texts;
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
