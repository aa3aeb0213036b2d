// The Highlighted Texture dialog on its real controls over a texture-paper
// operation: the percentages it opens with, the angle shown signed and
// stored 0..359, the values clamped while typing and refused at OK, the
// background colour switch, the session's texture during and after the
// dialog, and the texture picked with "Texture..." and shown in the preview.
#include "app/lens_dialogs/highlighted_texture_dialog.h"
#include "app/lens_dialogs/tests/lens_dialogs_fixture.h"

#include "app/controls/pix_store_preview.h"
#include "app/controls/thumbnail_strip.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "app/panels/textures/scratch_store.h"
#include "app/panels/textures/texture_lib_dialog.h"
#include "app/panels/textures/texture_libraries.h"
#include "effects/texture_paper_op.h"
#include "foundation/sm_file.h"
#include "paint/session_gi_op_host.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/texture.h"
#include "picture/picture/picture.h"
#include "pixels/scratch_manager.h"

#include <QComboBox>
#include <QTest>

#include <set>
#include <utility>

namespace lens_dialogs_test {
namespace {

// The picture the dialog works on; each performance notes the texture it
// paints with: the session's for a new operation, a recorded one's own.
class TEXTURE_HOST : public EFFECT_DIALOG_HOST {
public:
    PICTURE *currentPicture() override { return picture; }
    void performOp(BRED_OP *) override { texturesAtPerform.push_back(texture_choice::viewCurrentTexture()); }
    void rerenderRecordedOp(PICTURE *, BRED_OP *op) override
    {
        texturesAtPerform.push_back(dynamic_cast<TEXTURE *>(op->attenuatorPtr()));
    }
    void takeBack(PICTURE *) override {}
    void softCommit(PICTURE *) override {}
    Boolean isSuspended(PICTURE *) override { return FALSE; }
    void beginProgress(const char *) override {}
    void closeProgress() override {}

    PICTURE *picture = nullptr;
    std::vector<TEXTURE *> texturesAtPerform;
};

int32_t embossAngleOf(TEXTURE_PAPER_OP &op)
{
    int32_t angle = 0, depth = 0, intensity = 0, mode = 0;
    op.viewEmboss(&angle, &depth, &intensity, &mode);
    return angle;
}

std::string nameOf(TEXTURE *texture) { return texture != nullptr ? texture_choice::textureName(texture) : "(none)"; }

// The size of the picture the dialog's texture preview holds.
std::pair<int, int> previewImageSize(CHighlightedTextureDialog &dialog)
{
    auto *preview = dynamic_cast<CPixStorePreview *>(dialog.GetDlgItem(IDC_HTEX_PREVIEW));
    if (preview == nullptr)
        return {-1, -1};
    const CSize size = preview->GetImageSize();
    return {int(size.cx), int(size.cy)};
}

// How many colours the middle of the texture preview shows.
size_t coloursShownInPreview(CHighlightedTextureDialog &dialog)
{
    const QImage shown = shownBy(dialog.GetDlgItem(IDC_HTEX_PREVIEW));
    std::set<QRgb> colours;
    for (int y = shown.height() / 4; y < shown.height() * 3 / 4; ++y)
        for (int x = shown.width() / 4; x < shown.width() * 3 / 4; ++x)
            colours.insert(shown.pixel(x, y));
    return colours.size();
}

// In the picker: the library as the user picks it from the list, then the
// strip's item as the user clicks it.
void pickInPicker(CTextureSelectDialog &picker, const char *library, int item)
{
    auto *list = qobject_cast<QComboBox *>(itemOf(&picker, 1246));
    ASSERT_NE(list, nullptr);
    const int index = list->findText(library);
    ASSERT_GE(index, 0) << library;
    if (list->currentIndex() != index) {
        list->setCurrentIndex(index);
        list->activated(index);
        process();
    }
    const CRect slot = picker.m_strip.SlotRect(item - picker.m_strip.GetFirstVisible());
    QTest::mouseClick(panels_test::widgetOf(&picker.m_strip), Qt::LeftButton, Qt::NoModifier,
                      QPoint((slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2));
    process();
}

class HighlightedTexture : public LensDialogFixture {
protected:
    void SetUp() override
    {
        LensDialogFixture::SetUp();
        // The painting operations' host keeps the session's current texture.
        opHost = std::make_unique<SESSION_GI_OP_HOST>(session.get());
        opHost->install();
        host.picture = makePicture("Paper", 40, 30, 90, 160, 220);
        session->setCurrentPicture(host.picture);
        installEffectDialogHost(&host);
        op = std::make_unique<TEXTURE_PAPER_OP>();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        op.reset();
        installEffectDialogHost(nullptr);
        opHost->uninstall();
        LensDialogFixture::TearDown();
    }
    int run(CHighlightedTextureDialog &dialog, const std::function<void(CHighlightedTextureDialog &)> &steps)
    {
        whenShown<CHighlightedTextureDialog>([steps](CHighlightedTextureDialog &d) {
            takeWindowAnswer();
            steps(d);
        });
        return int(dialog.DoModal());
    }
    // A new library of one default texture, both current.
    TEXTURE *makeCurrentTexture(const char *name)
    {
        TEXTURE_LIB_DIRECTORY *folder = texture_choice::viewTextureLibDir();
        EXPECT_NE(folder, nullptr);
        if (folder == nullptr)
            return nullptr;
        folder->createTextureLib(name, &library);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        texture_choice::acquireLibrary(library);
        TEXTURE *texture = texture_choice::addDefaultTexture(library);
        texture_choice::setCurrentTextureLib(library);
        texture_choice::setCurrentTexture(texture);
        return texture;
    }
    // A library in the folder holding plain grey textures of these names
    // and sizes, committed and let go.
    struct GREY {
        const char *name;
        int32_t width, height;
        uint8_t level;
    };
    TEXTURE_LIBRARY *makeLibrary(const char *name, std::initializer_list<GREY> textures)
    {
        TEXTURE_LIBRARY *made = nullptr;
        texture_choice::viewTextureLibDir()->createTextureLib(name, &made);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (made == nullptr)
            return nullptr;
        texture_choice::acquireLibrary(made);
        for (const GREY &grey : textures) {
            PIX_STORE *source = nullptr;
            SCRATCH_MANAGER::ofSession()->viewSimpleStore(&source);
            source->createDefault(uint32_t(grey.width), uint32_t(grey.height), OTYPE_RGBA, 32, 32);
            const BBOX box(0, 0, grey.width - 1, grey.height - 1);
            std::vector<char> pixels(size_t(grey.width) * size_t(grey.height) * 4, char(grey.level));
            for (size_t at = 0; at < pixels.size(); at += 4)
                pixels[at] = char(0xFF);
            source->setPixelBuffer(pixels.data(), box, PIX_STORE_REPLACE_PIXELS);
            std::string textureName = grey.name;
            made->addTexture(source, box, textureName.data());
            ReleaseScratchStore(source);
        }
        made->commit();
        texture_choice::releaseLibrary(made);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return made;
    }
    void dropCurrentTexture()
    {
        texture_choice::setCurrentTexture(nullptr);
        texture_choice::setCurrentTextureLib(nullptr);
        texture_choice::releaseLibrary(library);
        library = nullptr;
    }

    TEXTURE_HOST host;
    std::unique_ptr<SESSION_GI_OP_HOST> opHost;
    std::unique_ptr<TEXTURE_PAPER_OP> op;
    TEXTURE_LIBRARY *library = nullptr;
};

TEST(HighlightedTexturePercent, AStoredFractionShowsAsItsRoundedWholePercent)
{
    const struct {
        float fraction;
        int percent;
    } cases[] = {{0.0f, 0}, {0.5f, 50}, {0.8f, 80}, {0.29f, 29}, {0.335f, 34}, {0.996f, 100},
                 {1.0f, 100}, {1.5f, 100}, {-0.1f, 100}, {std::nanf(""), 100}};
    for (const auto &c : cases)
        EXPECT_EQ(CHighlightedTextureDialog::PercentOf(c.fraction), c.percent) << c.fraction;
}

// The background opacity never opens above the total.
TEST_F(HighlightedTexture, OpensWithTheBackgroundHeldToTheTotal)
{
    op->setBackgroundOpacity(0.8f);
    op->setOpacity(0.5f);
    op->setHighlightIntensity(0.29f);
    CHighlightedTextureDialog dialog(op.get(), nullptr, TRUE);
    run(dialog, [](CHighlightedTextureDialog &d) {
        EXPECT_EQ(textOf(&d, IDC_HTEX_BACKGROUND_OPACITY), "50");
        EXPECT_EQ(textOf(&d, IDC_HTEX_TOTAL), "50");
        EXPECT_EQ(textOf(&d, IDC_HTEX_HIGHLIGHT), "29");
        EXPECT_EQ(d.RangeSlider().GetLow(), 50);
        EXPECT_EQ(d.RangeSlider().GetHigh(), 50);
        click(&d, IDCANCEL);
    });
}

// An angle past 180 shows as the signed angle and goes back as stored.
TEST_F(HighlightedTexture, AnAngleOf270ShowsMinus90AndIsStoredBackAs270)
{
    op->setEmboss(270, 2, 400, 1);
    CHighlightedTextureDialog dialog(op.get(), nullptr, TRUE);
    EXPECT_EQ(run(dialog,
                  [](CHighlightedTextureDialog &d) {
                      EXPECT_EQ(textOf(&d, IDC_HTEX_ANGLE), "-90");
                      EXPECT_EQ(textOf(&d, IDC_HTEX_DEPTH), "2");
                      EXPECT_EQ(textOf(&d, IDC_HTEX_INTENSITY), "400");
                      click(&d, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(embossAngleOf(*op), 270);
    // Typed -45 is stored as 315.
    CHighlightedTextureDialog again(op.get(), nullptr, TRUE);
    run(again, [](CHighlightedTextureDialog &d) {
        retype(&d, IDC_HTEX_ANGLE, "-45");
        click(&d, IDOK);
    });
    EXPECT_EQ(embossAngleOf(*op), 315);
}

// Typed values are held to their ranges as they are typed (the edit tells
// it with message 4023): the intensity to 1000, the total to at least the
// background; the highlight goes into the operation at once.  OK checks
// the edits again, and a correction keeps the dialog open.
TEST_F(HighlightedTexture, TypedValuesAreHeldToTheirRangesAndOkCorrectsWhatIsLeft)
{
    op->setBackgroundOpacity(0.4f);
    op->setOpacity(0.9f);
    CHighlightedTextureDialog dialog(op.get(), nullptr, TRUE);
    EXPECT_EQ(run(dialog,
                  [this](CHighlightedTextureDialog &d) {
                      AfxScriptAnswer("dialog", "ok");
                      retype(&d, IDC_HTEX_INTENSITY, "1200");
                      EXPECT_EQ(d.GetIntensity(), 1000);
                      AfxScriptAnswer("dialog", "ok");
                      retype(&d, IDC_HTEX_TOTAL, "30");
                      EXPECT_EQ(d.GetTotalOpacity(), 40);
                      retype(&d, IDC_HTEX_HIGHLIGHT, "60");
                      float highlight = 0.0f;
                      op->viewHighlightIntensity(&highlight);
                      EXPECT_FLOAT_EQ(highlight, 0.6f);
                      EXPECT_TRUE(d.IsModified());
                      // OK checks the edits again: whatever text is still
                      // out of range is corrected (with the message) and the
                      // dialog stays open for another look.
                      int oks = 0;
                      do {
                          AfxScriptAnswer("dialog", "ok");
                          click(&d, IDOK);
                          ++oks;
                      } while (d.WasOkRefused() && oks < 4);
                      EXPECT_FALSE(d.WasOkRefused());
                  }),
              IDOK);
    int32_t angle = 0, depth = 0, intensity = 0, mode = 0;
    op->viewEmboss(&angle, &depth, &intensity, &mode);
    EXPECT_EQ(intensity, 1000);
    float opacity = 0.0f;
    op->viewOpacity(&opacity);
    EXPECT_FLOAT_EQ(opacity, 0.4f);
}

// The background colour switch shows and hides its swatch and goes into
// the operation.
TEST_F(HighlightedTexture, TheBackgroundSwitchShowsItsSwatchAndIsStored)
{
    op->setBackground(FALSE, nullptr);
    CHighlightedTextureDialog dialog(op.get(), nullptr, TRUE);
    run(dialog, [](CHighlightedTextureDialog &d) {
        EXPECT_FALSE(isChecked(&d, IDC_HTEX_USE_BACKGROUND));
        EXPECT_FALSE(isShown(&d, IDC_HTEX_BACKGROUND));
        click(&d, IDC_HTEX_USE_BACKGROUND);
        EXPECT_TRUE(isShown(&d, IDC_HTEX_BACKGROUND));
        click(&d, IDOK);
    });
    Boolean on = FALSE;
    COLOR *color = nullptr;
    op->viewBackground(&on, &color);
    EXPECT_TRUE(on);
}

// The session's texture is the dialog's while it performs and the one of
// the opening once it has ended.
TEST_F(HighlightedTexture, TheSessionsTextureIsTheDialogsOnlyWhileItPerforms)
{
    TEXTURE *texture = makeCurrentTexture("Papers");
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture_choice::viewCurrentTexture(), texture);
    CHighlightedTextureDialog dialog(op.get(), nullptr, TRUE);
    run(dialog, [&](CHighlightedTextureDialog &d) {
        EXPECT_EQ(d.GetTexture(), texture);
        EXPECT_TRUE(op->viewTextureFlag());
        // Meanwhile something else became current: Apply puts the
        // dialog's back for the performance.
        texture_choice::setCurrentTexture(nullptr);
        click(&d, IDC_EFFECT_APPLY);
        click(&d, IDOK);
    });
    ASSERT_FALSE(host.texturesAtPerform.empty());
    for (TEXTURE *at : host.texturesAtPerform)
        EXPECT_EQ(at, texture);
    // The opening's texture is back once the dialog has gone.
    EXPECT_EQ(texture_choice::viewCurrentTexture(), texture);
    dropCurrentTexture();
}

// The live operation holds the session's texture only while the dialog is
// open, whether it ends with OK or Cancel: the texture's library may close
// while the operation lives on.
TEST_F(HighlightedTexture, TheLiveOperationsTextureCopyGoesWithTheDialog)
{
    ASSERT_NE(makeCurrentTexture("Grains"), nullptr);
    for (int closing : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(closing == IDOK ? "OK" : "Cancel");
        {
            CHighlightedTextureDialog dialog(op.get(), nullptr, TRUE);
            run(dialog, [&](CHighlightedTextureDialog &d) {
                EXPECT_NE(op->attenuatorPtr(), nullptr);
                click(&d, closing);
            });
        }
        EXPECT_EQ(op->attenuatorPtr(), nullptr);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    dropCurrentTexture();
}

// Opening the dialog over the prototype and cancelling it leaves the
// picture's file as it was: nothing to undo, nothing to save.  The
// prototype paints through the session's texture while it is open.
TEST_F(HighlightedTexture, CancelLeavesThePicturesFileUnchanged)
{
    TEXTURE *texture = makeCurrentTexture("Fibres");
    ASSERT_NE(texture, nullptr);
    SM_FILE *store = host.picture->viewStore();
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->canUndo());
    {
        CHighlightedTextureDialog dialog(op.get(), nullptr, TRUE);
        run(dialog, [&](CHighlightedTextureDialog &d) {
            EXPECT_EQ(op->attenuatorPtr(), texture);
            click(&d, IDCANCEL);
        });
    }
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(store->canUndo());
    Boolean modified = TRUE;
    store->isModified(&modified);
    EXPECT_FALSE(modified);
    dropCurrentTexture();
}

// The texture picked with "Texture..." is the dialog's from then on: the
// preview shows it, the operation holds it (its own copy when recorded),
// Apply and OK perform with it; the session's texture is the opening's
// again once the dialog has gone.
TEST_F(HighlightedTexture, TheTexturePickedIsShownHeldAndPerformed)
{
    ASSERT_NE(makeLibrary("Stripes", {{"Bars", 20, 10, 40}, {"Checks", 30, 24, 200}}), nullptr);
    for (const bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "recorded" : "prototype");
        TEXTURE *opening = makeCurrentTexture(recorded ? "Papers 2" : "Papers");
        ASSERT_NE(opening, nullptr);
        op = std::make_unique<TEXTURE_PAPER_OP>();
        // A recorded operation paints through its own copy.
        if (recorded) {
            op->setRecorded(TRUE);
            op->setTexture(opening);
        }
        CHighlightedTextureDialog dialog(op.get(), nullptr, TRUE);
        EXPECT_EQ(run(dialog,
                      [&](CHighlightedTextureDialog &d) {
                          EXPECT_EQ(previewImageSize(d), std::make_pair(63, 63));
                          whenShown<CTextureSelectDialog>([](CTextureSelectDialog &picker) {
                              pickInPicker(picker, "Stripes", 1);
                              EXPECT_EQ(nameOf(picker.m_pTexture), "Checks");
                              click(&picker, IDOK);
                          });
                          click(&d, IDC_HTEX_TEXTURE);
                          EXPECT_EQ(nameOf(d.GetTexture()), "Checks");
                          EXPECT_EQ(previewImageSize(d), std::make_pair(30, 24));
                          auto *held = dynamic_cast<TEXTURE *>(op->attenuatorPtr());
                          EXPECT_EQ(nameOf(held), "Checks");
                          EXPECT_EQ(held == d.GetTexture(), !recorded);
                          click(&d, IDC_EFFECT_APPLY);
                          click(&d, IDOK);
                      }),
                  IDOK);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_FALSE(host.texturesAtPerform.empty());
        for (TEXTURE *at : host.texturesAtPerform)
            EXPECT_EQ(nameOf(at), "Checks");
        EXPECT_EQ(texture_choice::viewCurrentTexture(), opening);
        EXPECT_EQ(texture_choice::viewCurrentTextureLib(), library);
        if (recorded) {
            EXPECT_EQ(nameOf(dynamic_cast<TEXTURE *>(op->attenuatorPtr())), "Checks");
        }
        host.texturesAtPerform.clear();
        dropCurrentTexture();
    }
}

// The picker opens again on the library last picked from, and lets go of
// a library the user leaves there: the dialog's texture lives in it, and
// is read from it again.
TEST_F(HighlightedTexture, ThePickedTextureOutlivesThePickerLettingGoOfItsLibrary)
{
    ASSERT_NE(makeCurrentTexture("Papers"), nullptr);
    TEXTURE_LIBRARY *stripes = makeLibrary("Stripes", {{"Bars", 20, 10, 40}, {"Checks", 30, 24, 200}});
    ASSERT_NE(stripes, nullptr);
    CHighlightedTextureDialog dialog(op.get(), nullptr, TRUE);
    std::string reopenedOn;
    run(dialog, [&](CHighlightedTextureDialog &d) {
        whenShown<CTextureSelectDialog>([](CTextureSelectDialog &picker) {
            pickInPicker(picker, "Stripes", 1);
            click(&picker, IDOK);
        });
        click(&d, IDC_HTEX_TEXTURE);
        whenShown<CTextureSelectDialog>([&](CTextureSelectDialog &picker) {
            reopenedOn = texture_choice::libraryName(picker.m_pLibrary);
            pickInPicker(picker, "Papers", 0);
            click(&picker, IDCANCEL);
        });
        click(&d, IDC_HTEX_TEXTURE);
        EXPECT_TRUE(stripes->isAcquired());
        EXPECT_EQ(d.GetTexture(), texture_choice::findTexture(stripes, "Checks"));
        EXPECT_EQ(op->attenuatorPtr(), d.GetTexture());
        EXPECT_EQ(previewImageSize(d), std::make_pair(30, 24));
        click(&d, IDC_EFFECT_APPLY);
        click(&d, IDCANCEL);
    });
    EXPECT_EQ(reopenedOn, "Stripes");
    ASSERT_EQ(host.texturesAtPerform.size(), 1u);
    EXPECT_EQ(nameOf(host.texturesAtPerform.front()), "Checks");
    dropCurrentTexture();
}

// The preview shows the texture whether it was made in this run or read
// again from its library's file, as it is on every start but the first.
TEST_F(HighlightedTexture, ThePreviewShowsATextureReadFromItsLibrarysFile)
{
    for (const bool reread : {false, true}) {
        SCOPED_TRACE(reread ? "read from the file" : "made now");
        TEXTURE *texture = makeCurrentTexture(reread ? "Reread" : "Fresh");
        ASSERT_NE(texture, nullptr);
        if (reread) {
            texture_choice::setCurrentTexture(nullptr);
            texture_choice::releaseLibrary(library);
            texture_choice::acquireLibrary(library);
            texture = texture_choice::findTexture(library, "Default");
            ASSERT_NE(texture, nullptr);
            texture_choice::setCurrentTexture(texture);
        }
        CHighlightedTextureDialog dialog(op.get(), nullptr, TRUE);
        run(dialog, [&](CHighlightedTextureDialog &d) {
            EXPECT_EQ(d.GetTexture(), texture);
            EXPECT_EQ(previewImageSize(d), std::make_pair(63, 63));
            EXPECT_GT(coloursShownInPreview(d), 1u);
            click(&d, IDCANCEL);
        });
        dropCurrentTexture();
    }
}

} // namespace
} // namespace lens_dialogs_test

