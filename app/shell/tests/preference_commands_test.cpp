// The application's own dialog commands: Compute, Batch and the
// preference dialogs open from the main frame over a picture, what the
// preferences set survives the application's own save of its values, and
// a batch closes the open pictures only when the user agrees.
#include "app/libraries/batch_append_dialog.h"
#include "app/panels/setup/general_prefs_dialog.h"
#include "app/panels/tests/modal_steps.h"
#include "app/shell/preference_commands.h"
#include "app/shell/tests/shell_fixture.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace panels_test {

namespace {

class PreferenceCommands : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
        newPictureThroughTheDialog(*app);
        AfxScriptReset();
    }
    void command(UINT id) { frame()->SendMessage(WM_COMMAND, id, 0); }
    bool enabled(UINT id)
    {
        CCmdUI state;
        state.m_nID = id;
        app->OnUpdateDocumentCommand(&state);
        return state.enabled != FALSE;
    }
    static std::filesystem::path scratch(const char *name)
    {
        std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }
    MODAL_WATCHDOG watchdog;
};

TEST_F(PreferenceCommands, EachCommandIsOfferedOverAPictureAndOpensItsDialog)
{
    const struct {
        UINT id;
        const char *asked;
    } cases[] = {
        {32913, "dialog 6162 "}, {32914, "dialog 6280 "}, {32915, "dialog 6137 "},
        {32916, "dialog 6148 "}, {32920, "dialog 6111 "}, {32921, "dialog 6113 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(enabled(c.id));
        AfxScriptReset();
        AfxScriptAnswer("dialog", "cancel");
        command(c.id);
        ASSERT_EQ(AfxScriptAsked().size(), 1u);
        EXPECT_EQ(AfxScriptAsked()[0].rfind(c.asked, 0), 0u) << AfxScriptAsked()[0];
        EXPECT_FALSE(errorPending());
    }
}

// The application writes its "Apps" values back at its end: a preference
// the dialog set must be the one it writes, not the one it started with.
TEST_F(PreferenceCommands, APreferenceSetInTheDialogIsWhatTheApplicationSavesLater)
{
    const int before = app->m_sound;
    whenShown<CGeneralPrefsDialog>([](CGeneralPrefsDialog &d) {
        d.CheckDlgButton(int(IDC_PREFS_SOUND), d.IsDlgButtonChecked(int(IDC_PREFS_SOUND)) != 0 ? 0 : 1);
        click(&d, IDOK);
    });
    command(32915);
    EXPECT_EQ(int(app->m_sound), before != 0 ? 0 : 1);
    app->SavePreferences();
    EXPECT_EQ(app->GetProfileInt("Apps", "Sound", -1), before != 0 ? 0 : 1);
}

TEST_F(PreferenceCommands, ABatchClosesTheOpenPicturesOnlyWhenTheUserAgrees)
{
    const std::filesystem::path in = scratch("batch-in"), out = scratch("batch-out");
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 10));
    ASSERT_TRUE(image.save(QString::fromStdString((in / "photo.final.png").string()), "PNG"));
    std::vector<BATCH_ROW> rows(1);
    rows[0].image = (in / "photo.final.png").string();
    rows[0].imagePresent = 1;
    CPreferenceCommands commands(app.get());
    ASSERT_EQ(frame()->MDIChildren().size(), 1u);

    // Cancel: nothing closes, nothing is written.
    messages.answers = {1};
    std::vector<std::string> failures;
    EXPECT_FALSE(commands.RunBatch(rows, out.string(), 19, 0, &failures));
    EXPECT_EQ(frame()->MDIChildren().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(out / "photo.png"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Batch Append\nAll open documents will be closed.", 0), 0u);

    // Continue: the picture window goes, the image is converted.
    messages.answers = {0};
    EXPECT_TRUE(commands.RunBatch(rows, out.string(), 19, 0, &failures));
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(frame()->MDIChildren().empty());
    QImage written(QString::fromStdString((out / "photo.png").string()));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(12, 8));
    EXPECT_EQ(written.pixel(3, 3) & 0xFFFFFFu, 0xC8280Au);
    std::filesystem::remove_all(in);
    std::filesystem::remove_all(out);
}

} // namespace

}  // namespace panels_test
