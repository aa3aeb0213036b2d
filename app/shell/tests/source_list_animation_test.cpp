// Done of the Global Source Image List, opened from the main frame, after a
// source slot was given a picture of another size: while an animation is
// edited the lens transforms of its key frames are refitted (the working
// version keeps its lenses) and a reviewed keyframe comes back as it was
// shown; outside animation mode the working version's lenses are refitted
// and the key frames kept.
#include "app/panels/colors/color_drawing.h"
#include "app/panels/dialogs/source_image_list_dialog.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/tests/modal_steps.h"
#include "app/shell/app_objects.h"
#include "app/shell/dialog_commands.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tests/keyframes_fixture.h"
#include "editor/source_pictures.h"
#include "foundation/listed_members.h"
#include "picture/objects/op_layer.h"
#include "picture/libraries/picture_directory.h"
#include "picture/objects/source_info_list.h"
#include "pixels/color.h"
#include "text/search_src_op.h"
#include "text/search_text_op.h"
#include "transforms/lens_transform_effect_op.h"

#include <QApplication>

#include <memory>
#include <ostream>
#include <string>

namespace {

// The Global Source Image List attaches to its first slot when it is free.
constexpr int16_t SOURCE = 1;

struct SOURCE_LIST_CASE {
    const char *what;
    bool animation, reviewing;
};
void PrintTo(const SOURCE_LIST_CASE &c, std::ostream *os) { *os << c.what; }

class SourceListInAnimation : public KeyframesFixture, public ::testing::WithParamInterface<SOURCE_LIST_CASE> {
protected:
    void SetUp() override
    {
        objects = std::make_unique<APP_OBJECTS>();
        KeyframesFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
        ASSERT_NE(SOURCE_OP_ACCESS::installed(), nullptr);
    }
    void TearDown() override
    {
        if (SRC_PICTURE_ARRAY *slots = session()->viewSourcePictures(); slots != nullptr)
            slots->setSrcPictureAt(SOURCE - 1, nullptr, nullptr);
        KeyframesFixture::TearDown();
        objects.reset();
    }
    static SESSION *session() { return SESSION::current(); }

    // A lens over the box reading from the source, recorded in the picture.
    void layTransform(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        LENS_TRANSFORM_EFFECT_OP op(LENS_TRANSFORM_EFFECT_OP::newArgs());
        op.setSrcPicture(SOURCE);
        LENS *lens = nullptr;
        picture->PICTURE::addLens(new REGION(new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom),
                                                           RECTANGLE::newArgs()),
                                             REGION::newArgs()),
                                  &lens);
        BRED_OP *recorded = nullptr;
        ASSERT_NE(lens, nullptr);
        lens->recordOp(&op, nullptr, &recorded);
        ASSERT_NE(dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(recorded), nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // A picture file of the size in the session's picture folder.
    std::string pictureFile(const char *name, uint32_t width, uint32_t height)
    {
        PICTURE_DIRECTORY *folder = nullptr;
        session()->viewCurrentPicDir(&folder);
        std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
        color->setRGB(0.5f, 0.5f, 0.5f);
        PICTURE *made = nullptr;
        if (folder != nullptr)
            folder->createPicture(name, width, height, 72, color.get(), &made, OTYPE_RGBA);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        const TY_PATH *path = made != nullptr ? made->viewFilePath() : nullptr;
        const std::string named = path != nullptr && path->viewString() != nullptr ? path->viewString() : "";
        // The slot opens the file itself.
        if (made != nullptr)
            made->close(FALSE);
        return named;
    }
    // The lens transform's source shape in the version ("" the working
    // one): the shape's box carried through the source matrix.
    FLOAT_BBOX sourceShapeAt(const std::string &version)
    {
        if (version.empty())
            picture->returnToOpenVersion(FALSE);
        else if (viewShownVersionName(picture) != version)
            picture->shiftToVersion(version.c_str(), FALSE);
        OP_LAYER_LIST *layers = nullptr;
        viewCurrOpLayerList(picture, &layers);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (OP_LAYER *layer : listedMembers<OP_LAYER>(layers)) {
            LENS_LIST *lenses = nullptr;
            layer->viewLensList(&lenses);
            for (LENS *lens : listedMembers<LENS>(lenses))
                for (BRED_OP *op : listedMembers<BRED_OP>(lens->viewOpList()))
                    if (auto *transform = dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(op);
                        transform != nullptr && transform->viewSrcNumber() == SOURCE) {
                        FLOAT_BBOX box;
                        transform->viewSrcShape(FALSE)->viewBBox(box);
                        float m[9] = {};
                        transform->viewSrcMatrix(m);
                        return FLOAT_BBOX(m[4] * box.top + m[5], m[0] * box.left + m[2], m[0] * box.right + m[2],
                                          m[4] * box.bottom + m[5]);
                    }
        }
        ADD_FAILURE() << "no lens reads from the source in " << version;
        return FLOAT_BBOX();
    }
    // The source slot takes the file in the Global Source Image List and
    // Done is pressed.
    void attachThroughTheSourceList(const std::string &path)
    {
        panels_test::whenShown<CSourceImageListDialog>([path](CSourceImageListDialog &d) {
            std::string unused;
            AfxScriptTakeAnswer("window", &unused);
            AfxScriptAnswer("file", path.c_str());
            panels_test::click(&d, IDC_SOURCE_ATTACH);
            panels_test::click(&d, IDOK);
        });
        frame()->SendMessage(WM_COMMAND, CDialogCommands::ID_GLOBAL_SOURCES, 0);
        QApplication::processEvents();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    std::vector<int> selectedRows()
    {
        std::vector<int> rows;
        for (int i = 0; i < window()->GetKeyframeCount(); ++i)
            if (window()->GetKeyframe(i)->m_bSelected)
                rows.push_back(i);
        return rows;
    }

    std::unique_ptr<APP_OBJECTS> objects;
    panels_test::MODAL_WATCHDOG watchdog;
};

bool sameBox(const FLOAT_BBOX &a, const FLOAT_BBOX &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_P(SourceListInAnimation, DoneRefitsTheKeyFramesAndShowsAReviewedKeyframeAgain)
{
    const SOURCE_LIST_CASE &c = GetParam();
    // Three keyframes and the working version, each with the lens reading
    // from the source; the slot has no picture yet.
    layTransform(10, 10, 46, 36);
    addKeyframes({5, 5, 5});
    ASSERT_EQ(window()->GetKeyframeCount(), 3);
    session()->viewSourcePictures()->setSrcPictureAt(SOURCE - 1, nullptr, nullptr);
    session()->viewSourcePictures()->setSrcCheckFlag(SOURCE - 1, 0);
    const FLOAT_BBOX before = sourceShapeAt("K0");
    ASSERT_TRUE(sameBox(sourceShapeAt(""), before));
    frame()->SetAnimationMode(c.animation ? TRUE : FALSE);

    if (c.reviewing) {
        window()->SelectKeyframe(1);
        keyframes()->OnReviewKeyframe();
        ASSERT_EQ(viewShownVersionName(picture), "K1") << errorMessage[errorLevel];
        // The range K1 to K2 is selected; the Operation List and the
        // document window are out of use.
        window()->SelectKeyframe(2);
        CShellPalettes::current()->OpListPalette()->EnableList(FALSE);
        frame()->MDIGetActive()->ShowWindow(SW_HIDE);
    }
    // The source slot takes a tall, narrow picture.
    attachThroughTheSourceList(pictureFile((std::string("tall-") + c.what + ".tsy").c_str(), 40, 300));

    COpListPalette *opList = CShellPalettes::current()->OpListPalette();
    if (c.reviewing) {
        EXPECT_EQ(viewShownVersionName(picture), "K1");
        EXPECT_EQ(selectedRows(), std::vector<int>{1}) << "the range's first keyframe is selected again";
        EXPECT_TRUE(opList->IsEnabledState());
        EXPECT_TRUE(frame()->MDIGetActive()->IsWindowVisible());
    } else {
        EXPECT_TRUE(picture->isOpenVersion());
        EXPECT_TRUE(selectedRows().empty());
    }
    for (const char *version : {"K0", "K1", "K2", ""}) {
        SCOPED_TRACE(*version != '\0' ? version : "working version");
        const FLOAT_BBOX box = sourceShapeAt(version);
        const bool refitted = c.animation == (*version != '\0');
        EXPECT_EQ(!sameBox(box, before), refitted);
        if (refitted) {
            // Scaled to the width of the narrow picture, keeping its shape.
            const float scale = 40.0f / (before.right - before.left);
            EXPECT_NEAR(box.right - box.left, 40.0f, 0.01f);
            EXPECT_NEAR(box.bottom - box.top, (before.bottom - before.top) * scale, 0.01f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SourceListInAnimation,
                         ::testing::Values(SOURCE_LIST_CASE{"AnimationReviewingAKeyframe", true, true},
                                           SOURCE_LIST_CASE{"AnimationAtTheWorkingVersion", true, false},
                                           SOURCE_LIST_CASE{"LensEditing", false, false}),
                         [](const ::testing::TestParamInfo<SOURCE_LIST_CASE> &info) { return info.param.what; });

} // namespace
