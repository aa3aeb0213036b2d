// The library's messages to the user, shown in the stand-in's message box:
// the dialog form's title becomes the caption, its text lines the text and
// its first button label the answer the box gives back.  Every message is
// also written to the script log, so that a test driving the program sees
// it.
#pragma once

#include "platform/message_host.h"

class SHELL_MESSAGE_HOST : public MESSAGE_HOST {
public:
    int32_t showMessageDialog(const char *text) override;
    int32_t showMessageBox(const char *text, const char *caption, int32_t style) override;
};
