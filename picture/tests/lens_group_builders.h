// Lenses and groups laid straight into a picture's current op layer, for
// the tests of what copies them between pictures (operation-list files,
// animation import).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"

// A lens on the box, recording a test op whose rendered box is the same
// box, with the state word given.
inline LENS *addRecordingLens(PICTURE *picture, const BBOX &box, uint32_t state = 0)
{
    REGION *region = new REGION(
        new PIC_TEST_SHAPE(FLOAT_BBOX(float(box.top), float(box.left), float(box.right), float(box.bottom))),
        REGION::newArgs());
    LENS *lens = nullptr;
    picture->PICTURE::addLens(region, &lens);
    TEST_OP op(TEST_OP::newArgs());
    op.setRenderedBox(box, 0, 0);
    BRED_OP *copy = nullptr;
    lens->recordOp(&op, nullptr, &copy);
    lens->setStateWord(state);
    return lens;
}

// A group of the picture holding the lenses.
inline GROUP *addLensGroup(PICTURE *picture, const std::vector<LENS *> &members)
{
    PICTURE_ROOT *root = nullptr;
    picture->viewPictureRoot(&root);
    GROUP_LIST *groups = nullptr;
    root->viewGroupList(&groups);
    GROUP *group = new GROUP(GROUP::newArgs());
    groups->addAtEnd(group);
    for (LENS *lens : members) {
        lens->setGroup(group);
        group->viewMemberList()->addAtEnd(lens);
    }
    return group;
}
