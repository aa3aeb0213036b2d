// Where the library's messages to the user go.  The application installs a
// host that shows them; while none is installed (headless use, no main
// window) nothing is shown.  Tests install a SCRIPTED_MESSAGE_HOST, which
// records what would have been shown and answers from a script.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class MESSAGE_HOST {
public:
    virtual ~MESSAGE_HOST() = default;
    // The modal message dialog of one string-table text: title, text lines
    // and button labels separated by newlines.  Answers the 0-based index of
    // the button chosen.
    virtual int32_t showMessageDialog(const char *text) = 0;
    // A system message box of a text and a caption with a box style.
    // Answers the box's result.
    virtual int32_t showMessageBox(const char *text, const char *caption, int32_t style) = 0;
};

// Installs the host (null: none).  The caller keeps ownership.
void installMessageHost(MESSAGE_HOST *host);
MESSAGE_HOST *currentMessageHost();

// A host that records every message and answers from a script; when the
// script is empty it answers 0 (the first button).
class SCRIPTED_MESSAGE_HOST : public MESSAGE_HOST {
public:
    struct SHOWN {
        std::string text;
        std::string caption;  // empty for the dialog form
        int32_t style;
    };

    int32_t showMessageDialog(const char *text) override;
    int32_t showMessageBox(const char *text, const char *caption, int32_t style) override;

    std::vector<SHOWN> shown;
    std::deque<int32_t> answers;

private:
    int32_t nextAnswer();
};
