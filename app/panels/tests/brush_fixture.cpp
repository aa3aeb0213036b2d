/*
 * Brings the state the palette tests share to a known start before each test and clears it
 * afterwards. SetUp works outward: host, sound log, session, brush box, settings and stored
 * "Brush" values first, then the windows, and last the shell that points the panels at them.
 * Because those values are in place before showPalette makes the palette, a test can still
 * overwrite them first. TearDown destroys the palette before the shell and the windows it was
 * shown under.
 */
#include "app/panels/tests/brush_fixture.h"
#include "editor/tool_switcher.h"

#include "app/afx/afx_beep.h"
#include "app/panels/palettes/brushes_palette.h"
#include "foundation/error_slots.h"
#include "paint/brush_box.h"
#include "paint/brush_settings.h"

namespace panels_test {

BEGIN_MESSAGE_MAP(RECORDING_VIEW, CWnd)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace {

std::vector<std::string> sounds;
void recordSound(const char *name, UINT) { sounds.emplace_back(name); }

} // namespace

const std::vector<std::string> &soundsPlayed() { return sounds; }

void BrushFixture::SetUp()
{
    HostFixture::SetUp();
    sounds.clear();
    AfxSetSoundHook(recordSound);
    session = std::make_unique<SESSION>();
    // The palette opens for no tool in particular: a test before this one
    // may have left the operation prototypes (the selection tool's among
    // them) for this session's tool switcher to start on.
    if (TOOL_SWITCHER *switcher = session->viewToolSwitcher(); switcher != nullptr)
        switcher->setCurrentOp(nullptr);
    CBrushBox::instance().initialize(0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    CBrushSettings &s = settings();
    s.SetShape(0);
    s.SetRow(2);
    s.SetCustomRow(0);
    s.SetColumn(4);
    s.SetOpacity(100);
    s.SetSpacing(25);
    s.SetFade(0);
    s.SetChannels(1);
    s.SetPathType(0);
    // The first letter picks the value: "Expand" gets 0, and the two positions get 100.
    for (const char *name : {"Expand", "PositionX", "PositionY"})
        app.WriteProfileInt("Brush", name, name[0] == 'E' ? 0 : 100);
    ASSERT_TRUE(mainFrame.Create(nullptr, CRect{0, 0, 900, 700}, 0));
    ASSERT_TRUE(view.Create(nullptr, CRect{0, 0, 40, 40}, 0));
    shell.frame = &mainFrame;
    installPanelShell(&shell);
}

void BrushFixture::TearDown()
{
    CBrushesPalette::Destroy();
    installPanelShell(nullptr);
    view.DestroyWindow();
    mainFrame.DestroyWindow();
    CBrushBox::instance().forgetBrushes();
    session.reset();
    AfxSetSoundHook(nullptr);
    resetErrorState();
    HostFixture::TearDown();
}

CBrushSettings &BrushFixture::settings() { return CBrushSettings::instance(); }

// The result runs shape, row, column, although the box fills them in as column, shape, row; {0, 3,
// 4} therefore means shape 0, row 3, column 4.
std::vector<int> BrushFixture::boxIndex()
{
    uint8_t column = 0, shape = 0, row = 0;
    CBrushBox::instance().viewCurrentBrushIndex(&column, &shape, &row);
    return {shape, row, column};
}

CBrushesPalette &BrushFixture::showPalette()
{
    CBrushesPalette *palette = CBrushesPalette::Get(TRUE);
    EXPECT_TRUE(palette->Show(&mainFrame));
    process();
    return *palette;
}

} // namespace panels_test
