// A path written into a desktop entry's Exec line must reach the program as
// one argument, unexpanded, whatever characters it holds.
#include <gtest/gtest.h>

#include <string>

#include "platform/user_folders.h"

TEST(DesktopExecArgument, QuotesAndEscapesWhatTheLauncherWouldSplitOrExpand)
{
    const struct {
        const char *path;
        const char *written;
    } cases[] = {
        {"/usr/bin/lensworks-engine", "/usr/bin/lensworks-engine"},
        {"/home/u/My Programs/engine", "\"/home/u/My Programs/engine\""},
        {"/opt/a\tb", "\"/opt/a\tb\""},
        {"/opt/$HOME/x", "\"/opt/\\$HOME/x\""},
        {"/opt/say \"hi\"", "\"/opt/say \\\"hi\\\"\""},
        {"/opt/`id`", "\"/opt/\\`id\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\slash\""},
        {"/opt/100%", "\"/opt/100%%\""},
        {"/opt/it's", "\"/opt/it's\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(desktopExecArgument(c.path), c.written) << c.path;
}
