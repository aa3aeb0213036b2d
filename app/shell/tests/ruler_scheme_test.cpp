// A ruler texture the Measurements preferences choose reaches the running
// engine's Operation List: its curtain takes the texture's colours.
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/setup/setup_link.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tests/shell_fixture.h"

#include <QApplication>

namespace {

using RulerScheme = ShellFixture;

TEST_F(RulerScheme, ANewRulerTextureRecoloursTheOperationListsCurtain)
{
    frame()->ShowWindow(SW_SHOW);
    frame()->SendMessage(WM_COMMAND, CShellPalettes::ID_WINDOW_OPLIST, 0);
    QApplication::processEvents();
    COpListPalette *palette = CShellPalettes::current()->OpListPalette();
    ASSERT_TRUE(palette->IsWindow());
    const struct {
        int32_t texture;
        int image;
        COLORREF tint;
    } cases[] = {{6157, 3, RGB(139, 190, 172)}, {6151, 1, RGB(225, 199, 158)}, {6150, 0, RGB(193, 193, 193)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texture);
        // What the Measurements dialog's OK does after storing the choice.
        currentSetupLink()->ApplyRulerTexture(c.texture);
        EXPECT_EQ(palette->CurtainImage(), c.image);
        EXPECT_EQ(palette->TintColor(), c.tint);
    }
}

} // namespace
