// The Fetch Image dialog on its real controls over a session's picture and
// its source slots: the view's opener on the prototype, an operation
// edited from a source slot (the slot's checkerboard when it is empty),
// which switches rebuild the source, the number held to 1..10 and Cancel
// putting the operation's source back, Reset Source, and Edit Source's
// round trip through the frame's pending dialog, which never outlives the
// picture or the operation it edits.
#include "app/lens_dialogs/fetch_image_dialog.h"
#include "app/lens_dialogs/tests/lens_dialogs_fixture.h"

#include "editor/op_prototypes.h"
#include "editor/source_pictures.h"
#include "foundation/ty_path.h"
#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "picture/objects/region.h"
#include "picture/objects/lens.h"
#include "picture/picture/picture.h"
#include "transforms/lens_transform_effect_op.h"

#include <array>

namespace lens_dialogs_test {
namespace {

// Drives the Fetch Image dialog with clicks and typing and checks what reaches the edited
// operation: its read-current flag, its source number and its source matrix. Steps are queued with
// whenShown before the dialog opens, since the modal call returns only after they have ended it.
// The fixture installs a performer and a frame that count performances instead of carrying them
// out. In the Edit Source tests EditFetchImageOperation is called twice: the first call leaves the
// dialog pending in the frame, EndEditSource settles the editing, and the second call resumes that
// same dialog.
class RECORDING_RASTER_PERFORMER : public RASTERIZE_PERFORMER {
public:
    void Perform(BRED_OP *) override { ++performs; }
    int performs = 0;
};

// The frame's state with the performing on the editor counted.
class COUNTING_FRAME : public CFetchEditSourceState {
public:
    // Performances the frame asks for are counted apart from the raster performer's, so the Edit
    // Source test can tell a cancelled move, which performs once, from an accepted one, which
    // leaves this at 0.
    void PerformOnCurrentEditor(BRED_OP *) override { ++performs; }
    int performs = 0;
};

using MATRIX = std::array<float, 9>;

// Returns a copy of the nine values, so a snapshot taken before a click stays as it was while the
// operation changes. std::array also gives the element-wise == that EXPECT_EQ needs.
MATRIX matrixOf(LENS_TRANSFORM_EFFECT_OP &op)
{
    MATRIX m{};
    op.viewSrcMatrix(m.data());
    return m;
}

// What the source matrix must equal after a rebuild or Reset Source. The comparison is exact, with
// no tolerance.
const MATRIX IDENTITY = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class FetchImage : public LensDialogFixture {
protected:
    void SetUp() override
    {
        LensDialogFixture::SetUp();
        // The maker is registered before constructAll, so that viewOp(PROTO_LENS_TRANSFORM) has an
        // operation to hand to the opener's test.
        OP_PROTOTYPES::setMaker(PROTO_LENS_TRANSFORM, []() -> PERS_OBJECT * {
            return new LENS_TRANSFORM_EFFECT_OP(LENS_TRANSFORM_EFFECT_OP::newArgs());
        });
        OP_PROTOTYPES::constructAll();
        installRasterizePerformer(&performer);
        picture = makePicture("fetch", 40, 30, 200, 200, 200);
        session->setCurrentPicture(picture);
        // An operation separate from the prototype: the opener's test works on the prototype, the
        // others edit this one.
        op = std::make_unique<LENS_TRANSFORM_EFFECT_OP>(LENS_TRANSFORM_EFFECT_OP::newArgs());
        FETCH_IMAGE_FRAME::install(&frame);
    }
    void TearDown() override
    {
        // Uninstalling does not touch the frame object, which is a member of the fixture, so
        // PictureClosing can still be called on it directly afterwards.
        FETCH_IMAGE_FRAME::install(nullptr);
        // A dialog a test left pending goes while its picture is there.
        frame.PictureClosing(picture);
        // The operation may refer to a lens on the picture through setRef1, so it goes before the
        // base fixture is torn down.
        op.reset();
        installRasterizePerformer(nullptr);
        OP_PROTOTYPES::destroyAll();
        LensDialogFixture::TearDown();
    }
    // The operation as an existing one taking from the source.
    void setSource(bool readCurrent, int number)
    {
        // The flag and the number together choose the source: TRUE with 0 is the original
        // background, FALSE with 0 the picture in progress, and FALSE with 3 the alternative
        // source in slot 3.
        op->setReadCurrent(readCurrent ? TRUE : FALSE);
        op->setSrcPicture(int16_t(number));
    }
    // Slot 1 named after a picture file of its own, loaded.
    PICTURE *fillSlotOne()
    {
        PICTURE *source = makePicture("source", 32, 24, 0, 0, 255);
        const TY_PATH *path = source->viewFilePath();
        // The index here counts from 0 while the operation's source number counts from 1, so index
        // 0 is what setSource(false, 1) reads.
        session->viewSourcePictures()->setSrcPictureAt(0, path->viewString(), source);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this one returns the picture.
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return source;
    }
    // A lens on the picture that the operation belongs to.
    void giveTheOperationALens()
    {
        auto *outline = new RECTANGLE(LONG_POINT(4, 4), LONG_POINT(19, 14), RECTANGLE::newArgs());
        LENS *lens = nullptr;
        picture->addLens(new REGION(outline, REGION::newArgs()), &lens);
        ASSERT_NE(lens, nullptr);
        // Ties the operation to the picture through its lens; the Edit Source test then expects
        // the frame's ContextPicture to be this picture.
        op->setRef1(lens);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // Runs a dialog the test built itself and returns its closing code. The steps must end the
    // dialog, or DoModal does not return.
    static INT_PTR run(CFetchImageDialog &dialog, const std::function<void(CFetchImageDialog &)> &steps)
    {
        whenShown<CFetchImageDialog>([steps](CFetchImageDialog &d) {
            takeWindowAnswer();
            steps(d);
        });
        return dialog.DoModal();
    }
    // For dialogs that the code under test opens itself, so the test has no object of its own to
    // run.
    static void whenFetchShows(const std::function<void(CFetchImageDialog &)> &steps)
    {
        // The steps are captured by value: the dialog shows after this function has returned, when
        // a temporary std::function passed in would already be gone.
        whenShown<CFetchImageDialog>([steps](CFetchImageDialog &d) {
            takeWindowAnswer();
            steps(d);
        });
    }

    RECORDING_RASTER_PERFORMER performer;
    COUNTING_FRAME frame;
    PICTURE *picture = nullptr;
    std::unique_ptr<LENS_TRANSFORM_EFFECT_OP> op;
};

TEST_F(FetchImage, TheViewsOpenerFetchesTheOriginalBackground)
{
    auto *prototype = dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(OP_PROTOTYPES::viewOp(PROTO_LENS_TRANSFORM));
    ASSERT_NE(prototype, nullptr);
    // The prototype starts with a different number, flag and matrix, so the checks after OK prove
    // that the opener set all three.
    prototype->setSrcPicture(4);
    prototype->setReadCurrent(FALSE);
    prototype->sourceMovedBy(5, 5);
    whenFetchShows([](CFetchImageDialog &d) {
        EXPECT_EQ(d.GetWindowText(), "Fetch Image");
        EXPECT_TRUE(isChecked(&d, IDC_FETCH_ORIGINAL));
        EXPECT_FALSE(isChecked(&d, IDC_FETCH_ALTERNATIVE));
        for (UINT id : {IDC_FETCH_NUMBER, IDC_FETCH_NUMBER_SPIN, IDC_FETCH_PREVIEW, IDC_FETCH_EDIT_SOURCE,
                        IDC_FETCH_ALTERNATIVE})
            EXPECT_FALSE(isEnabled(&d, id)) << id;
        EXPECT_FALSE(isShown(&d, IDC_FETCH_RESET_SOURCE));
        click(&d, IDOK);
    });
    EXPECT_EQ(RunFetchImageCommand(nullptr), IDOK);
    EXPECT_TRUE(prototype->viewReadCurrent());
    EXPECT_EQ(prototype->viewSrcNumber(), 0);
    EXPECT_EQ(matrixOf(*prototype), IDENTITY);
    // Accepting the opener's dialog performs the operation exactly once.
    EXPECT_EQ(performer.performs, 1);
}

TEST_F(FetchImage, AnEmptySourceSlotShowsItsCheckerboard)
{
    setSource(false, 3);
    CFetchImageDialog dialog(op.get(), TRUE, nullptr);
    run(dialog, [](CFetchImageDialog &d) {
        EXPECT_TRUE(isChecked(&d, IDC_FETCH_ALTERNATIVE));
        // The alternative source is checked but cannot be clicked while its slot is empty; the
        // number edit stays usable.
        EXPECT_FALSE(isEnabled(&d, IDC_FETCH_ALTERNATIVE));
        EXPECT_EQ(textOf(&d, IDC_FETCH_NUMBER), "3");
        EXPECT_TRUE(isEnabled(&d, IDC_FETCH_NUMBER));
        EXPECT_TRUE(isShown(&d, IDC_FETCH_RESET_SOURCE));
        // An empty slot has no picture to edit.
        EXPECT_FALSE(isEnabled(&d, IDC_FETCH_EDIT_SOURCE));
        ASSERT_NE(d.PreviewPlaceholder(), nullptr);
        ASSERT_NE(d.SwatchPlaceholder(), nullptr);
        process();
        for (CPixStorePreview *preview : {&d.m_preview, &d.m_swatchPreview}) {
            // The samples follow from the square size: (1, 1) lies in square (0, 0), (5, 1) in
            // square (1, 0) and (5, 5) in square (1, 1), so the colours go red, white, red. The
            // mask drops the alpha byte.
            const QImage shown = shownBy(preview);
            // 4 x 4 squares, the top-left one in source 3's red.
            EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFFu, 0xFF0000u);
            EXPECT_EQ(shown.pixel(5, 1) & 0xFFFFFFu, 0xFFFFFFu);
            EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFFu, 0xFF0000u);
        }
        click(&d, IDCANCEL);
    });
    EXPECT_EQ(op->viewSrcNumber(), 3);
}

TEST_F(FetchImage, OnlyAMoveToOrFromTheAlternativeSourceRebuildsIt)
{
    // The source is rebuilt when the move leaves the alternative source, and the matrix then
    // returns to identity. Between background and in progress only the flag flips, and the matrix
    // moved by (3, 2) stays.
    const struct {
        const char *what;
        bool readCurrent;
        int number;
        UINT clicked;
        bool rebuilt;
        bool flag;
        int16_t number_after;
    } cases[] = {
        {"background to in progress", true, 0, IDC_FETCH_IN_PROGRESS, false, false, 0},
        {"in progress to background", false, 0, IDC_FETCH_ORIGINAL, false, true, 0},
        {"alternative to background", false, 3, IDC_FETCH_ORIGINAL, true, true, 0},
        {"alternative to in progress", false, 3, IDC_FETCH_IN_PROGRESS, true, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one operation, and the first two leave its matrix moved, so each row
        // starts again from the identity.
        op->resetSrcMatrix();
        setSource(c.readCurrent, c.number);
        op->sourceMovedBy(3, 2);
        const MATRIX moved = matrixOf(*op);
        CFetchImageDialog dialog(op.get(), TRUE, nullptr);
        bool changed = false;
        run(dialog, [&](CFetchImageDialog &d) {
            click(&d, c.clicked);
            // Read while the dialog is still open and kept in a local, so it can be checked after
            // the run.
            changed = d.IsChanged() != FALSE;
            EXPECT_EQ(matrixOf(*op), c.rebuilt ? IDENTITY : moved);
            EXPECT_EQ(op->viewReadCurrent() != FALSE, c.flag);
            EXPECT_EQ(op->viewSrcNumber(), c.number_after);
            EXPECT_FALSE(isEnabled(&d, IDC_FETCH_NUMBER));
            click(&d, IDOK);
        });
        EXPECT_TRUE(changed);
    }
}

TEST_F(FetchImage, TheNumberIsHeldToTenAndCancelPutsTheSourceBack)
{
    setSource(false, 3);
    CFetchImageDialog dialog(op.get(), TRUE, nullptr);
    EXPECT_EQ(run(dialog,
                  [&](CFetchImageDialog &d) {
                      // 11 is cut to 10 in the edit, in the dialog's m_altSource and in the
                      // operation, without waiting for OK.
                      retype(&d, IDC_FETCH_NUMBER, "11");
                      EXPECT_EQ(textOf(&d, IDC_FETCH_NUMBER), "10");
                      EXPECT_EQ(d.m_altSource, 10);
                      EXPECT_EQ(op->viewSrcNumber(), 10);
                      // A second change before Cancel: the number goes 3, 10, 0, and Cancel must
                      // return to the opening 3, not to the last number typed.
                      click(&d, IDC_FETCH_IN_PROGRESS);
                      EXPECT_EQ(op->viewSrcNumber(), 0);
                      click(&d, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_EQ(op->viewSrcNumber(), 3);
    EXPECT_FALSE(op->viewReadCurrent());
}

TEST_F(FetchImage, ResetSourceIsOffForItsOwnPictureInPlace)
{
    // Reset Source is enabled when either condition holds: a non-zero source number or a moved
    // matrix. Slot 3 has it enabled even though nothing was moved.
    const struct {
        const char *what;
        int number;
        bool moved;
        bool enabled;
    } cases[] = {{"own picture in place", 0, false, false}, {"own picture moved", 0, true, true},
                 {"a source slot", 3, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        op->resetSrcMatrix();
        setSource(false, c.number);
        if (c.moved)
            op->sourceMovedBy(2, 2);
        CFetchImageDialog dialog(op.get(), TRUE, nullptr);
        run(dialog, [&](CFetchImageDialog &d) {
            EXPECT_TRUE(isShown(&d, IDC_FETCH_RESET_SOURCE));
            EXPECT_EQ(isEnabled(&d, IDC_FETCH_RESET_SOURCE), c.enabled);
            click(&d, IDCANCEL);
        });
    }
}

// Reset Source and the combine list go into the edited operation at once;
// Cancel puts back what it was, OK keeps them.
TEST_F(FetchImage, CancelPutsBackWhatResetSourceAndTheSettingsChanged)
{
    const struct {
        const char *what;
        UINT button;
        bool kept;
    } cases[] = {{"cancelled", IDCANCEL, false}, {"accepted", IDOK, true}};
    // The order of the rows matters: the loop resets the matrix and the source but not the combine
    // setting. If the accepted row ran first, it would leave combine at 1, and Cancel would put
    // back 1 where 0 is expected.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        op->resetSrcMatrix();
        setSource(false, 0);
        op->sourceMovedBy(2, 2);
        const MATRIX moved = matrixOf(*op);
        // Without a real move, kept and restored matrices would be equal and the checks below
        // would prove nothing.
        ASSERT_NE(moved, IDENTITY);
        CFetchImageDialog dialog(op.get(), TRUE, nullptr);
        run(dialog, [&](CFetchImageDialog &d) {
            panels_test::choose(&d, IDC_RASTER_COMBINE, 1);
            click(&d, IDC_FETCH_RESET_SOURCE);
            EXPECT_EQ(matrixOf(*op), IDENTITY);
            click(&d, c.button);
        });
        uint8_t bytes[4] = {};
        // The combine choice is read from the second of the four bytes: list entry 1 gives 1 there
        // after OK, 0 after Cancel.
        op->viewReplaceBytes(bytes);
        EXPECT_EQ(matrixOf(*op), c.kept ? IDENTITY : moved);
        EXPECT_EQ(bytes[1], c.kept ? 1 : 0) << "combine";
        EXPECT_EQ(op->viewSrcNumber(), 0);
    }
}

TEST_F(FetchImage, EditSourceComesBackToTheSameDialog)
{
    // Where the operation's matrix ends.
    enum { BACKUP, EDITED, OPENING };
    // The frame performs again in just one case, when a cancelled edit had moved the source. An
    // unchanged source needs no new performance, and an accepted one is left to the dialog.
    const struct {
        const char *what;
        int outcome;
        bool moveSource;
        int performs;
        UINT close;
        int ends;
    } cases[] = {
        {"cancelled, the source unchanged", FETCH_EDIT_SOURCE_CANCELLED, false, 0, IDCANCEL, BACKUP},
        {"cancelled, the source moved", FETCH_EDIT_SOURCE_CANCELLED, true, 1, IDCANCEL, BACKUP},
        {"accepted, the source moved, OK", 1, true, 0, IDOK, EDITED},
        // The dialog's Cancel drops what the source editing brought too:
        // the operation is as the dialog found it.
        {"accepted, the source moved, Cancel", 1, true, 0, IDCANCEL, OPENING},
    };
    // Slot 1 must hold a picture, because Edit Source is disabled for an empty slot.
    fillSlotOne();
    giveTheOperationALens();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frame.performs = 0;
        op->_freeSrcShapeCache();
        op->resetSrcMatrix();
        setSource(false, 1);
        // Taken before the dialog opens; it is what the dialog's own Cancel must restore, even
        // after an accepted source edit.
        const MATRIX opening = matrixOf(*op);
        CFetchImageDialog *left = nullptr;
        whenFetchShows([&](CFetchImageDialog &d) {
            EXPECT_TRUE(isEnabled(&d, IDC_FETCH_EDIT_SOURCE));
            EXPECT_FALSE(d.IsChanged());
            // The address is kept to compare with the pending and the resumed dialog, which must
            // be the same object.
            left = &d;
            click(&d, IDC_FETCH_EDIT_SOURCE);
        });
        // Returns once Edit Source is clicked, with the dialog still alive and held by the frame.
        EditFetchImageOperation(op.get(), nullptr);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(frame.GetPendingDialog(), left);
        EXPECT_TRUE(frame.IsEditingSource());
        EXPECT_EQ(frame.ContextOp(), op.get());
        EXPECT_EQ(frame.ContextPicture(), picture);
        EXPECT_EQ(frame.SourceNumber(), 1);
        ASSERT_NE(frame.ContextBackup(), nullptr);
        // The view's command waits while the source is edited.
        EXPECT_EQ(RunFetchImageCommand(nullptr), IDCANCEL);
        // Taken after the source editing has begun and before the move, so it is the state that a
        // cancelled edit must return to.
        const MATRIX before = matrixOf(*op);
        if (c.moveSource)
            op->sourceMovedBy(5, 1);
        const MATRIX edited = matrixOf(*op);
        // Ends the source editing but does not show the dialog; that happens at the next
        // EditFetchImageOperation.
        frame.EndEditSource(c.outcome);
        EXPECT_FALSE(frame.IsEditingSource());

        CFetchImageDialog *resumed = nullptr;
        bool changed = false;
        whenFetchShows([&](CFetchImageDialog &d) {
            resumed = &d;
            changed = d.IsChanged() != FALSE;
            click(&d, c.close);
        });
        // Resuming hands the dialog back from the frame: afterwards nothing is pending and the
        // context is cleared, however the dialog was closed.
        EditFetchImageOperation(op.get(), nullptr);
        EXPECT_EQ(resumed, left);
        EXPECT_EQ(frame.GetPendingDialog(), nullptr);
        EXPECT_EQ(frame.ContextOp(), nullptr);
        EXPECT_EQ(frame.performs, c.performs);
        EXPECT_EQ(matrixOf(*op), c.ends == BACKUP ? before : c.ends == EDITED ? edited : opening);
        // A cancelled source edit leaves the dialog unchanged, while an accepted one marks it
        // changed before anything else is clicked.
        EXPECT_EQ(changed, c.outcome != FETCH_EDIT_SOURCE_CANCELLED);
    }
}

TEST_F(FetchImage, APendingDialogEndsWithItsPictureOrItsOperation)
{
    fillSlotOne();
    giveTheOperationALens();
    const struct {
        const char *what;
        bool byPicture;
    } cases[] = {{"the document closes", true}, {"the operation goes", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setSource(false, 1);
        whenFetchShows([](CFetchImageDialog &d) { click(&d, IDC_FETCH_EDIT_SOURCE); });
        EditFetchImageOperation(op.get(), nullptr);
        ASSERT_NE(frame.GetPendingDialog(), nullptr);
        // Another picture or operation closing leaves it waiting.
        frame.PictureClosing(nullptr);
        LENS_TRANSFORM_EFFECT_OP other(LENS_TRANSFORM_EFFECT_OP::newArgs());
        // The frame must compare the operation itself: this one is of the same type and built from
        // the same arguments, yet it must not end the pending dialog.
        frame.OperationGoing(&other);
        ASSERT_NE(frame.GetPendingDialog(), nullptr);
        if (c.byPicture)
            frame.PictureClosing(picture);
        else
            frame.OperationGoing(op.get());
        // Either ending clears the whole pending state, dialog and context together, so nothing is
        // left pointing at a picture or operation that is going.
        EXPECT_EQ(frame.GetPendingDialog(), nullptr);
        EXPECT_FALSE(frame.IsEditingSource());
        EXPECT_EQ(frame.ContextPicture(), nullptr);
        EXPECT_EQ(frame.ContextOp(), nullptr);
        // The next edit opens a new dialog over the operation.
        bool fresh = false;
        // A resumed dialog would still carry its source-editing state or backup; having neither
        // shows that this one was newly made.
        whenFetchShows([&](CFetchImageDialog &d) {
            fresh = !d.IsEditingSource() && d.BackupOp() == nullptr;
            click(&d, IDCANCEL);
        });
        EXPECT_EQ(EditFetchImageOperation(op.get(), nullptr), IDCANCEL);
        EXPECT_TRUE(fresh);
    }
}

} // namespace
} // namespace lens_dialogs_test
