// A session started in a program holding the whole library: the effect
// operations' prototype rows are built with the table, and the session-side
// host of the interpreter-driven operations answers, with the
// application's palettes, until the session ends.
#include <gtest/gtest.h>

#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "effects/texture_paper_op.h"
#include "effects/brighten_op.h"
#include "effects/color_corr_op.h"
#include "effects/contrast_map_op.h"
#include "effects/end_points_op.h"
#include "effects/scc_op.h"
#include "effects/tone_cast_op.h"
#include "effects/library_start_up.h"
#include "foundation/error_slots.h"
#include "editor/bred.h"
#include "editor/display_hosts.h"
#include "editor/tool_switcher.h"
#include "geometry/cross_hair.h"
#include "paint/clone_op.h"
#include "paint/erase_op.h"
#include "paint/reveal_op.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "pixels/color.h"
#include "paint/eyedropper_op.h"
#include "paint/paint_op.h"
#include "paint/line_tool_op.h"
#include "paint/paint_op_host.h"
#include "paint/session_gi_op_host.h"
#include "paint/session_paint_op_host.h"

namespace {

class COUNTING_START_UP : public LIBRARY_START_UP {
public:
    void installPrototypeRows() override
    {
        ++rowInstalls;
        LIBRARY_START_UP::installPrototypeRows();
    }
    int rowInstalls = 0;
};

class TEXTURE_ON_PALETTES : public GI_OP_PALETTES {
public:
    PIX_STORE *viewSelectedOpMask(Boolean *fit) override
    {
        *fit = TRUE;
        return nullptr;
    }
    void resetOpMaskButton() override {}
    Boolean isTextureOn() override { return TRUE; }
};

class LibraryStartUp : public SessionFoldersTest {};

TEST_F(LibraryStartUp, EffectRowsAndTheOperationHostComeWithTheSession)
{
    COUNTING_START_UP startUp;
    startUp.install();
    auto *session = new SESSION();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(startUp.rowInstalls, 1);
    EXPECT_NE(dynamic_cast<BRIGHTEN_OP *>(OP_PROTOTYPES::viewOp(PROTO_BRIGHTEN)), nullptr);
    EXPECT_NE(dynamic_cast<DARKEN_OP *>(OP_PROTOTYPES::viewOp(PROTO_DARKEN)), nullptr);
    EXPECT_NE(dynamic_cast<ERASE_OP *>(OP_PROTOTYPES::viewOp(PROTO_ERASE)), nullptr);
    EXPECT_NE(dynamic_cast<LINE_TOOL_OP *>(OP_PROTOTYPES::viewOp(PROTO_LINE_TOOL)), nullptr);
    EXPECT_NE(dynamic_cast<CONTRAST_MAP_OP *>(OP_PROTOTYPES::viewOp(9)), nullptr);
    EXPECT_NE(dynamic_cast<END_POINTS_OP *>(OP_PROTOTYPES::viewOp(20)), nullptr);
    EXPECT_NE(dynamic_cast<SCC_OP *>(OP_PROTOTYPES::viewOp(43)), nullptr);
    EXPECT_NE(dynamic_cast<TONE_CAST_OP *>(OP_PROTOTYPES::viewOp(46)), nullptr);
    // Two tone casts, each keeping its own settings.
    EXPECT_NE(dynamic_cast<TONE_CAST_OP *>(OP_PROTOTYPES::viewOp(47)), nullptr);
    EXPECT_NE(OP_PROTOTYPES::viewOp(47), OP_PROTOTYPES::viewOp(46));
    auto *color_corr = dynamic_cast<COLOR_CORR_OP *>(OP_PROTOTYPES::viewOp(6));
    ASSERT_NE(color_corr, nullptr);
    ASSERT_NE(color_corr->viewOwnEffect(), nullptr);
    EXPECT_EQ(color_corr->viewOwnEffect()->viewLineMode(), COLOR_CORR_ALL_LINES);
    // Highlighted texture: a new op, opacity 0.75 as the dialog's total.
    auto *paper = dynamic_cast<TEXTURE_PAPER_OP *>(OP_PROTOTYPES::viewOp(45));
    ASSERT_NE(paper, nullptr);
    float paper_opacity = 0.0f;
    paper->viewOpacity(&paper_opacity);
    EXPECT_EQ(paper_opacity, 0.75f);
    ASSERT_NE(startUp.viewPaintOpHost(), nullptr);
    EXPECT_EQ(PAINT_OP_HOST::current(), startUp.viewPaintOpHost());

    // The host the editing operations ask for the current picture, the
    // progress text and the cursors is the session's own, installed as the
    // session starts (no caller installs one).
    ASSERT_NE(session->viewDisplayHosts(), nullptr);
    EXPECT_EQ(BRED_OP_HOST::current(), session->viewDisplayHosts());

    SESSION_GI_OP_HOST *host = startUp.viewGiOpHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(GRAPHIST_GI_OP_HOST::current(), host);
    // Without the application's palettes the texture toggle is off; the
    // palettes handed over later reach the host in force.
    EXPECT_FALSE(host->isTextureOn());
    TEXTURE_ON_PALETTES palettes;
    startUp.setPalettes(&palettes);
    EXPECT_TRUE(host->isTextureOn());

    delete session;
    EXPECT_EQ(BRED_OP_HOST::current(), nullptr);
    EXPECT_EQ(startUp.viewGiOpHost(), nullptr);
    EXPECT_EQ(GRAPHIST_GI_OP_HOST::current(), nullptr);
    EXPECT_EQ(startUp.viewPaintOpHost(), nullptr);
    EXPECT_EQ(PAINT_OP_HOST::current(), nullptr);

    // The next session's host takes the palettes too.
    session = new SESSION();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(startUp.viewGiOpHost(), nullptr);
    EXPECT_TRUE(startUp.viewGiOpHost()->isTextureOn());
    delete session;
}

TEST_F(LibraryStartUp, GoingUninstallsItselfAndItsHost)
{
    {
        LIBRARY_START_UP startUp;
        startUp.install();
        EXPECT_EQ(SESSION_START_UP::current(), &startUp);
        startUp.sessionStarted(nullptr);
        EXPECT_EQ(GRAPHIST_GI_OP_HOST::current(), startUp.viewGiOpHost());
    }
    EXPECT_EQ(SESSION_START_UP::current(), nullptr);
    EXPECT_EQ(GRAPHIST_GI_OP_HOST::current(), nullptr);
    EXPECT_EQ(PAINT_OP_HOST::current(), nullptr);
}

// The Eyedropper tool's row is the program's one eyedropper: the tool and
// a paint operation's Alt key reach the same object, so its sample size and
// state are shared.
TEST_F(LibraryStartUp, TheEyedropperRowIsTheOneTheAltKeyHandsOut)
{
    LIBRARY_START_UP startUp;
    startUp.install();
    auto *session = new SESSION();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *row = dynamic_cast<EYEDROPPER_OP *>(OP_PROTOTYPES::viewOp(PROTO_PICK_COLOR));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->viewKind(), EYEDROPPER_OP_KIND);
    EXPECT_EQ(EYEDROPPER_OP::instance(), row);
    auto *paint = dynamic_cast<PAINT_OP *>(OP_PROTOTYPES::viewOp(PROTO_PAINT_TOOL));
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->viewAltOp(), row);
    delete session;
}

// The clone and reveal rows are the switcher's clone and reveal tools: an
// editor closing reaches the clone brush, which forgets a source set in it.
TEST_F(LibraryStartUp, TheCloneBrushForgetsASourceWhoseEditorCloses)
{
    LIBRARY_START_UP startUp;
    startUp.install();
    auto *session = new SESSION();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TOOL_SWITCHER *switcher = session->viewToolSwitcher();
    ASSERT_NE(switcher, nullptr);
    auto *clone = dynamic_cast<CLONE_OP *>(switcher->viewCloneOp());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone, OP_PROTOTYPES::viewOp(PROTO_CLONE));
    EXPECT_NE(dynamic_cast<REVEAL_OP *>(switcher->viewRevealOp()), nullptr);
    {
        TY_PATH path(dir.path("clone-source.tsy").c_str());
        PICTURE picture(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        picture.create(32, 32, OTYPE_RGBA, 72.0f, &white);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        BRED editor(&picture), other(&picture);
        session->setCloneDefined(TRUE);
        session->setCloneSource(LONG_POINT(4, 4), &picture, &editor);
        switcher->forgetBred(&other);
        EXPECT_TRUE(session->isCloneDefined());
        switcher->forgetBred(&editor);
        EXPECT_FALSE(session->isCloneDefined());
        picture.viewRbandLayer()->forgetShape(session->viewCrossHair());
    }
    delete session;
}

} // namespace
