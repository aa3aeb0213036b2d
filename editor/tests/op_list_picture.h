// A real picture with layers, lenses, groups and operations of chosen
// kinds, for the tests of what names and lists those objects: the
// session, one editor on a 400 x 300 RGBA picture, and helpers that add
// lenses (plain or holding a text), groups, layers and operations.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/byte_fields.h"
#include "foundation/listed_members.h"
#include "geometry/geom_interp.h"
#include "geometry/rectangle.h"
#include "geometry/ty_text.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/op_bases/plug_in_check.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "platform/message_host.h"
#include "platform/progress_host.h"

namespace op_list_test {

// An operation of a chosen kind (kept at body byte 70, so copies keep it);
// slot 3 may hold an interpreter, slot 5 a painted operation, and a
// plug-in name answers for kind 48.
class KIND_OP : public TEST_OP, public PLUG_IN_CHECK {
public:
    static constexpr int32_t REF_SLOTS = 6;
    // Makes room for 4 * (6 + 1) = 28 bytes of references. The kind is stored as a 16-bit number,
    // so it must fit in one.
    explicit KIND_OP(int32_t kind = 0) : TEST_OP(newPersArgs(TEST_OP_TYPE, TEST_OP_BODY, 4 * (REF_SLOTS + 1)))
    {
        putInt16(body, 70, int16_t(kind));
    }
    int32_t viewKind() override { return getInt16(body, 70); }
    // Makes a new operation of the same kind and copies the body from byte 44 on, which takes in
    // the kind at byte 70. The first 44 bytes stay those of the new object, and _copyTo is called
    // for what the base class copies.
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        auto *copy = new KIND_OP(viewKind());
        std::memcpy(copy->viewBody() + 44, body + 44, size_t(TEST_OP_BODY - 44));
        _copyTo(copy);
        // The name is a C++ member outside the body, so neither copy above is given it by the body
        // bytes; without this line a recorded copy would lose its name.
        copy->plugInName = plugInName;
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
    // Both answers are TRUE, so a named plug-in never counts as missing in these tests.
    Boolean isPlugInAvailable() override { return TRUE; }
    Boolean confirmSkipMissingPlugIn() override { return TRUE; }
    const char *viewPlugInName() const override { return plugInName.c_str(); }
    std::string plugInName;
};

// An interpreter of a chosen working limit (800: the area fill).
class LIMIT_INTERP : public GEOM_INTERP {
public:
    // The limit is written over whatever kind the base constructor set.
    explicit LIMIT_INTERP(int32_t limit) : GEOM_INTERP(newPersArgs(31, 4, 4)) { kind = limit; }
};

class OpListPicture : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        // The test types are registered and the progress host installed before the session and the
        // picture are made.
        registerPictureTestTypes();
        installProgressHost(&progress);
        session = std::make_unique<SESSION>();
        ASSERT_FALSE(errorPending());
        picture = newPicture("names.tsy");
        bred = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(bred.get());
        ASSERT_FALSE(errorPending());
    }
    void TearDown() override
    {
        resetErrorState();
        session->setCurrentBred(nullptr);
        bred.reset();
        // A test may have filled the second picture or left it null, so each is closed only if it
        // exists. This comes after the editor is gone and while the session still stands.
        for (auto *p : {&picture, &other}) {
            if (*p) {
                (*p)->flush();
                (*p)->forceClose();
                p->reset();
            }
        }
        // Flushing and closing can report errors of their own; they are cleared so that none is
        // left pending for the next test.
        resetErrorState();
        session.reset();
        installProgressHost(nullptr);
        SessionFoldersTest::TearDown();
    }

    // Creates a white 400 x 300 picture in the test's folder. Nothing is checked here: an error
    // stays pending for the caller to look at. Two pictures in one test need different names.
    std::unique_ptr<PICTURE> newPicture(const char *name)
    {
        TY_PATH path(dir.path(name).c_str());
        auto made = std::make_unique<PICTURE>(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        made->create(400, 300, OTYPE_RGBA, 72.0f, &white);
        return made;
    }

    // The box names its top first but the rectangle takes corner points, x first, so the sides are
    // picked by name.
    static REGION *boxRegion(const BBOX &box)
    {
        return new REGION(
            new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs()),
            REGION::newArgs());
    }
    // A lens in the current layer of the picture.
    LENS *addLens(PICTURE *in = nullptr, const BBOX &box = BBOX(10, 10, 60, 60))
    {
        // Stays null if the picture makes no lens. As in the other helpers, no picture given means
        // the fixture's own.
        LENS *lens = nullptr;
        (in != nullptr ? in : picture.get())->PICTURE::addLens(boxRegion(box), &lens);
        return lens;
    }
    LENS *addTextLens(const char *text)
    {
        LENS *lens = addLens();
        TY_FONT font = TY_FONT::zeroed();
        // The text replaces the outline of a lens made on the default box and starts at that box's
        // corner, 10, 10.
        lens->viewRegion()->setShapeText(new TY_TEXT(text, &font, LONG_POINT(10, 10), 0, 0, 0, 0, FALSE));
        return lens;
    }
    // Records operations of the kinds into the graphic; the recorded
    // copies come back.
    std::vector<BRED_OP *> record(GRAPHIC *graphic, const std::vector<int32_t> &kinds, PICTURE *in = nullptr)
    {
        OP_RASTER_MGR *mgr = nullptr;
        (in != nullptr ? in : picture.get())->viewOpRasterMgr(&mgr);
        BBOX box;
        graphic->viewRegionBBox(box);
        std::vector<BRED_OP *> copies;
        for (int32_t kind : kinds) {
            KIND_OP op(kind);
            op.setRenderedBox(box, 0, 0);
            // The operation itself lives only for this pass of the loop, so the recorded copy is
            // what a test has to hold on to.
            BRED_OP *copy = nullptr;
            graphic->recordOp(&op, mgr, &copy);
            copies.push_back(copy);
        }
        return copies;
    }
    GROUP *addGroup(const std::vector<LENS *> &members)
    {
        GROUP *group = new GROUP(GROUP::newArgs());
        // Membership is kept on both sides: the lens names its group and the group lists the lens.
        // The group is then added to the root's list, in the fixture's own picture only.
        for (LENS *lens : members) {
            lens->setGroup(group);
            group->viewMemberList()->addAtEnd(lens);
        }
        PICTURE_ROOT *root = nullptr;
        picture->viewPictureRoot(&root);
        GROUP_LIST *groups = nullptr;
        root->viewGroupList(&groups);
        groups->addAtEnd(group);
        return group;
    }
    OP_LAYER *addLayer(PICTURE *in = nullptr)
    {
        OP_LAYER *layer = nullptr;
        (in != nullptr ? in : picture.get())->addOpLayer(&layer, OTYPE_RGBA, nullptr, nullptr);
        return layer;
    }
    // The layers of the picture's current list, in list order. The vector is a snapshot: a layer
    // added later is not in it.
    std::vector<OP_LAYER *> layers(PICTURE *in = nullptr)
    {
        OP_LAYER_LIST *list = nullptr;
        viewCurrOpLayerList(in != nullptr ? in : picture.get(), &list);
        return listedMembers<OP_LAYER>(list);
    }
    std::vector<GRAPHIC *> graphicsOf(OP_LAYER *layer)
    {
        GRAPHIC_LIST *list = nullptr;
        layer->viewGraphicList(&list);
        return listedMembers<GRAPHIC>(list);
    }
    std::vector<BRED_OP *> opsOf(GRAPHIC *graphic) { return listedMembers<BRED_OP>(graphic->viewOpList()); }

    // Declared first and so destroyed last, after the session and the pictures that may report
    // progress to it.
    RECORDING_PROGRESS_HOST progress;
    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<PICTURE> other;
    std::unique_ptr<BRED> bred;
};

} // namespace op_list_test
