// The Compute dialog on its real controls over a session's pictures: which
// sources it starts with, when OK is enabled, the picked files and their
// labels, the new picture it opens, and the parameter block and scale
// limits of the formulas.
#include "app/panels/dialogs/compute_dialog.h"
#include "app/panels/dialogs/picked_pictures.h"
#include "app/panels/tests/picture_dialogs_fixture.h"
#include "app/panels/tests/size_dialog_fixture.h"
#include "formats/tests/format_test_support.h"
#include "foundation/error_slots.h"
#include "picture/libraries/picture_cache.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

#include <cstring>

namespace panels_test {
namespace {

using Compute = PictureDialogFixture;

// Runs the dialog with the steps once it shows.
INT_PTR runCompute(CComputeDialog &dialog, const std::function<void(CComputeDialog &)> &steps)
{
    // DoModal returns only when the dialog ends, so the steps are queued before it and run from
    // its message loop. They have to finish by clicking OK or Cancel, or the test would hang.
    whenShown<CComputeDialog>([steps](CComputeDialog &d) {
        takeWindowAnswer();
        steps(d);
    });
    return dialog.DoModal();
}

// The current picture fills all the sources at the start, which is why no formula has to wait for
// a pick.
TEST_F(Compute, WithAPictureOpenEveryFormulaHasItsSources)
{
    PICTURE *picture = makePicture("open", 8, 6, OTYPE_RGBA, 10, 20, 30);
    session->setCurrentPicture(picture);
    CComputeDialog dialog(nullptr);
    runCompute(dialog, [&](CComputeDialog &d) {
        for (int n = 0; n < CComputeDialog::SOURCES; ++n)
            EXPECT_EQ(d.Source(n), picture);
        EXPECT_EQ(textOf(&d, IDC_COMPUTE_LABEL1), CComputeDialog::ShortLabel(pathOf(picture), ""));
        // Runs to FORMULA_COUNT instead of naming the formulas, so one added before the count is
        // checked as well.
        for (int formula = 0; formula < CComputeDialog::FORMULA_COUNT; ++formula) {
            SCOPED_TRACE(formula);
            choose(&d, IDC_COMPUTE_FORMULA, formula);
            EXPECT_TRUE(isEnabledItem(&d, IDOK));
        }
        click(&d, IDCANCEL);
    });
}

// Walks one dialog through formulas that need one, two and three sources. The picks stay while the
// formula changes, so OK must be worked out again on each choice of a formula and on each pick or
// cancelled pick.
TEST_F(Compute, WithoutAPictureOkWaitsForEnoughSources)
{
    PICTURE *first = makePicture("first", 8, 6, OTYPE_RGBA, 10, 20, 30);
    PICTURE *second = makePicture("second", 8, 6, OTYPE_RGBA, 40, 50, 60);
    CComputeDialog dialog(nullptr);
    runCompute(dialog, [&](CComputeDialog &d) {
        for (UINT label : {IDC_COMPUTE_LABEL1, IDC_COMPUTE_LABEL2, IDC_COMPUTE_LABEL3})
            EXPECT_EQ(textOf(&d, label), "Select a picture");
        // Blend needs two.
        EXPECT_FALSE(isEnabledItem(&d, IDOK));
        // Sets the answer for the file dialog that the next click opens, so it has to come before
        // the click.
        nextFile(pathOf(first));
        click(&d, IDC_COMPUTE_SOURCE1);
        EXPECT_EQ(d.Source(0), first);
        EXPECT_FALSE(isEnabledItem(&d, IDOK));
        // Intensity needs only Source1.
        choose(&d, IDC_COMPUTE_FORMULA, CComputeDialog::INTENSITY);
        EXPECT_TRUE(isEnabledItem(&d, IDOK));
        EXPECT_FALSE(isEnabledItem(&d, IDC_COMPUTE_SOURCE2));
        EXPECT_FALSE(isShownItem(&d, IDC_COMPUTE_LABEL2));
        // Source1 is kept through the detour to Intensity, so one more pick is enough for Blend.
        choose(&d, IDC_COMPUTE_FORMULA, CComputeDialog::BLEND);
        nextFile(pathOf(second));
        click(&d, IDC_COMPUTE_SOURCE2);
        EXPECT_TRUE(isEnabledItem(&d, IDOK));
        // Composite needs the third as well.
        choose(&d, IDC_COMPUTE_FORMULA, CComputeDialog::COMPOSITE);
        EXPECT_TRUE(isShownItem(&d, IDC_COMPUTE_LABEL3));
        EXPECT_FALSE(isEnabledItem(&d, IDOK));
        // A cancelled file dialog unsets the source and shows its default.
        choose(&d, IDC_COMPUTE_FORMULA, CComputeDialog::BLEND);
        nextFile("");
        click(&d, IDC_COMPUTE_SOURCE2);
        EXPECT_EQ(d.Source(1), nullptr);
        // Not the "Select a picture" of the start: once a pick is cancelled, the label names the
        // source instead.
        EXPECT_EQ(textOf(&d, IDC_COMPUTE_LABEL2), "Source File 2");
        // Source1 is still set here, but one source is too few for Blend.
        EXPECT_FALSE(isEnabledItem(&d, IDOK));
        nextFile("");
        click(&d, IDC_COMPUTE_SOURCE1);
        EXPECT_EQ(textOf(&d, IDC_COMPUTE_LABEL1), "Source File 1");
        click(&d, IDCANCEL);
    });
}

TEST_F(Compute, ANameThatIsNoPictureLeavesTheSourceUnset)
{
    const std::string bogus = dir.path("not_a_picture.tsy");
    // The file really exists, so that the dialog meets contents that are no picture, and not a
    // missing path.
    writeBytes(dir, "not_a_picture.tsy", BYTES(64, 7));
    CComputeDialog dialog(nullptr);
    runCompute(dialog, [&](CComputeDialog &d) {
        nextFile(bogus);
        // The message box is modal and opens during the click, so its answer is queued first.
        AfxScriptAnswer("msgbox", "ok");
        click(&d, IDC_COMPUTE_SOURCE1);
        EXPECT_EQ(d.Source(0), nullptr);
        click(&d, IDCANCEL);
    });
    // The message box has told the user, so no error may stay pending for later code to trip over.
    EXPECT_FALSE(errorPending());
    bool told = false;
    // Looks for the text anywhere in each recorded question, as the lines may hold more than the
    // message.
    for (const std::string &line : AfxScriptAsked())
        told = told || line.find("Invalid Name") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST_F(Compute, TheResultTakesTheSmallestSizeAndOpensInANewDocument)
{
    // The second source is grey: it is read in the first's pixel type.
    const struct {
        const char *what;
        Otype secondType;
    } cases[] = {{"same types", OTYPE_RGBA}, {"a grey second source", OTYPE_GRAYA}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that one document and index 0 below mean this case's result.
        appHost.paths.clear();
        appHost.documents.clear();
        // The case's name goes into the picture names, which keeps the two rounds' pictures apart.
        PICTURE *wide = makePicture((std::string("wide ") + c.what).c_str(), 30, 20, OTYPE_RGBA, 200, 100, 0);
        PICTURE *tall = makePicture((std::string("tall ") + c.what).c_str(), 25, 40, c.secondType, 0, 0, 0);
        CComputeDialog dialog(nullptr);
        EXPECT_EQ(runCompute(dialog,
                             [&](CComputeDialog &d) {
                                 choose(&d, IDC_COMPUTE_FORMULA, CComputeDialog::LIGHTER);
                                 nextFile(pathOf(wide));
                                 click(&d, IDC_COMPUTE_SOURCE1);
                                 nextFile(pathOf(tall));
                                 click(&d, IDC_COMPUTE_SOURCE2);
                                 click(&d, IDOK);
                             }),
                  IDOK);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(appHost.documents.size(), 1u);
        PICTURE *made = appHost.documents[0]->picture;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(appHost.paths[0], pathOf(made));
        EXPECT_NE(made, wide);
        made->open(FALSE, FALSE);
        // Neither source has this size: the width 25 comes from the tall picture, the height 20
        // from the wide one.
        EXPECT_EQ(sizeOf(made), std::make_pair(25u, 20u));
        PIX_STORE *store = nullptr;
        made->viewCurrPixStore(&store);
        char *pixels = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, BBOX(0, 0, 0, 0), &pixels, TRUE, FALSE);
        // Lighter of (200, 100, 0) and black.
        const auto *p = reinterpret_cast<const uint8_t *>(pixels);
        // The colour channels start at byte 1 of the pixel. Lighter keeps the larger value of
        // each: max(200, 0), max(100, 0) and max(0, 0).
        EXPECT_EQ((std::vector<int>{p[1], p[2], p[3]}), (std::vector<int>{200, 100, 0}));
        // The buffer is the caller's to free, through the class's own function, and is released
        // before the picture is closed.
        PIX_STORE::deletePixelBuffer(pixels);
        made->close(FALSE);
    }
}

TEST_F(Compute, AmountAndScaleReachTheFormula)
{
    // The expected block is two words: `real` is the float in the first, `second` the integer in
    // the other. An amount is a percentage times 2.5, so 100 gives 250 and 40 gives 100. A scale
    // goes in as typed, and an intensity leaves the first word at zero and fills the second.
    const struct {
        int formula;
        const char *typed;
        UINT edit;
        float real;
        uint32_t second;
    } cases[] = {
        {CComputeDialog::BLEND, "100", IDC_COMPUTE_AMOUNT, 250.0f, 0},
        {CComputeDialog::EXTRACT, "100", IDC_COMPUTE_AMOUNT, 250.0f, 0},
        {CComputeDialog::EXTRACT, "40", IDC_COMPUTE_AMOUNT, 100.0f, 0},
        {CComputeDialog::ADD, "2.5", IDC_COMPUTE_SCALE, 2.5f, 0},
        {CComputeDialog::INTENSITY, "77", IDC_COMPUTE_INTENSITY, 0.0f, 77},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        CComputeDialog dialog(nullptr);
        runCompute(dialog, [&](CComputeDialog &d) {
            choose(&d, IDC_COMPUTE_FORMULA, c.formula);
            EXPECT_TRUE(isEnabledItem(&d, c.edit));
            retype(&d, c.edit, c.typed);
            uint32_t words[2];
            // No source is picked here: the block is built from the controls alone, so it can be
            // asked for while OK is still out of reach.
            d.BuildParameters(words);
            float real = 0.0f;
            // The first word holds the bits of a float. Copying them out avoids reading an integer
            // through a float pointer, which C++ does not allow.
            std::memcpy(&real, &words[0], sizeof real);
            // Exact equality is sound here because 250, 100, 2.5 and 0 all have exact float
            // values.
            EXPECT_EQ(real, c.real);
            EXPECT_EQ(words[1], c.second);
            click(&d, IDCANCEL);
        });
    }
}

TEST_F(Compute, TheScaleSpinStopsAtItsLimits)
{
    CComputeDialog dialog(nullptr);
    runCompute(dialog, [&](CComputeDialog &d) {
        choose(&d, IDC_COMPUTE_FORMULA, CComputeDialog::ADD);
        EXPECT_TRUE(isShownItem(&d, IDC_COMPUTE_SCALE_SPIN));
        for (int i = 0; i < 12; ++i)
            spin(&d, IDC_COMPUTE_SCALE_SPIN, +1);
        EXPECT_EQ(textOf(&d, IDC_COMPUTE_SCALE), "10.00");
        // Starts from the upper limit, so twelve steps have to cross the whole range down to 0.50.
        for (int i = 0; i < 12; ++i)
            spin(&d, IDC_COMPUTE_SCALE_SPIN, -1);
        EXPECT_EQ(textOf(&d, IDC_COMPUTE_SCALE), "0.50");
        click(&d, IDCANCEL);
    });
}

TEST(ComputeLabel, LongLabelsAreShortenedToTheirEnds)
{
    // These 35 characters fill a shortened label exactly: "/" and "..." take 4 of the 39. After
    // "C:\" only 33 fit, 3 + 3 + 33, so that case drops the first two.
    const std::string tail35 = "abcdefghijklmnopqrstuvwxyz012345678";
    const struct {
        std::string label;
        std::string shown;
    } cases[] = {
        {"", "Source File 1"},
        {"/pictures/sky.tsy", "/pictures/sky.tsy"},
        {std::string(39, 'a'), std::string(39, 'a')},
        {"/" + std::string(20, 'x') + tail35, "/..." + tail35},
        {"C:\\" + std::string(20, 'x') + tail35.substr(2), "C:\\..." + tail35.substr(2)},
        // A ':' far in never asks for a tail of negative length.
        {std::string(50, 'p') + ":" + std::string(20, 'q'), std::string(36, 'p') + "..."},
    };
    // The last label has its ':' at index 50, already past the limit of 39. No tail can follow
    // such a front, so the first 36 characters and three dots are shown. The label of exactly 39
    // characters stays whole.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string shown = CComputeDialog::ShortLabel(c.label, "Source File 1");
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(shown.size(), 39u);
    }
}

TEST_F(Compute, APickedPictureADocumentShowsIsNeverDeleted)
{
    PICTURE *shown = makePicture("shown", 8, 6, OTYPE_RGBA, 1, 2, 3);
    PICTURE *other = makePicture("other", 8, 6, OTYPE_RGBA, 4, 5, 6);
    // Copied before the dialog runs, so the checks at the end do not depend on the picture still
    // being there to give its path.
    const std::string shownPath = pathOf(shown);
    session->setCurrentPicture(shown);
    {
        // The inner block destroys the dialog before the checks, so whatever its destructor does
        // to the sources is covered too.
        CComputeDialog dialog(nullptr);
        runCompute(dialog, [&](CComputeDialog &d) {
            // The current picture's own file picked for Source1 alone, then
            // replaced.
            choose(&d, IDC_COMPUTE_FORMULA, CComputeDialog::COMPOSITE);
            // All three sources start on the current picture. Moving the other two away leaves
            // Source1 as the last one holding it, so replacing that pick is the moment at which
            // the dialog could wrongly drop the picture.
            for (UINT button : {IDC_COMPUTE_SOURCE2, IDC_COMPUTE_SOURCE3}) {
                nextFile(pathOf(other));
                click(&d, button);
            }
            nextFile(shownPath);
            click(&d, IDC_COMPUTE_SOURCE1);
            EXPECT_EQ(d.Source(0), shown);
            nextFile(pathOf(other));
            click(&d, IDC_COMPUTE_SOURCE1);
            EXPECT_EQ(d.Source(0), other);
            click(&d, IDCANCEL);
        });
    }
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    PICTURE *cached = nullptr;
    Boolean isNew = FALSE;
    TY_PATH path(shownPath.c_str());
    cache->getByPath(&path, &cached, &isNew);
    // Had the picture been removed from the cache, the lookup would have to make a new entry. An
    // old entry with the same pointer shows that it stayed.
    EXPECT_FALSE(isNew);
    EXPECT_EQ(cached, shown);
    PICTURE *current = nullptr;
    session->viewCurrentPicture(&current);
    EXPECT_EQ(current, shown);
    EXPECT_EQ(pathOf(current), shownPath);
}

} // namespace
} // namespace panels_test
