// A message host whose boxes, while they are up, run what the
// application's idle work runs: a report of any error still pending, as a
// real box's loop does.  The depth bound keeps a failing run from
// overflowing the stack.
#pragma once

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "platform/message_host.h"

#include <gtest/gtest.h>

#include <functional>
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

// Has `show` show a pending error while an idle-reporting host stands: an
// error shows once, the silent abort not at all, and neither is left
// pending.  The host `after` is put back.
inline void expectAPendingErrorShownOnce(const std::function<void()> &show, MESSAGE_HOST *after)
{
    struct CASE {
        const char *name;
        int32_t code;
        std::vector<std::string> shown;
    } const cases[] = {
        {"an error", -302, {"SM_FILE::readEntityChain( )\nthe file is damaged"}},
        {"the silent abort", ERR_SILENT_ABORT, {}},
    };
    IDLE_REPORTING_HOST idle;
    installMessageHost(&idle);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        idle.takeTexts();
        reportError(c.code, "the file is damaged", "SM_FILE::readEntityChain( )");
        show();
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(idle.takeTexts(), c.shown);
    }
    installMessageHost(after);
}
