// The library's messages to the user in the stand-in's message box.  The
// dialog form of a message (title, text lines and button labels separated
// by line breaks, the last label ended by a tab) becomes a box with the
// title as caption, the lines as text and OK or OK and Cancel; the answer
// is the index of the button chosen.
#pragma once

#include "platform/message_host.h"

class SHELL_MESSAGE_HOST : public MESSAGE_HOST {
public:
    int32_t showMessageDialog(const char *text) override;
    int32_t showMessageBox(const char *text, const char *caption, int32_t style) override;
};
