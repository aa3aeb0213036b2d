// A group or an op layer linked into an open picture file and then deleted
// before the file closes: taken off its list first, or deleted while the
// list's link still names it; never written, or written by a commit and
// loaded again.  Closing the file frees what it loaded and what was never
// written exactly once and never touches the deleted object (the sanitizer
// run holds it to that: no use after free, no leak).
#include <gtest/gtest.h>

#include <string>

#include "foundation/error_slots.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/tests/page_test_support.h"
#include "foundation/ty_path.h"
#include "picture/objects/group.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_root.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"
#include "platform/file_system.h"
#include "picture/tests/picture_error_assert.h"


namespace {

class PictureObjectDeletion : public PageSessionTestOf<REPLAY_TEST_SESSION> {
protected:
    void SetUp() override
    {
        PageSessionTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }
    std::string fileName() const { return folder + "deleted.opl"; }
};

enum class KIND { GROUP, OP_LAYER };
enum class HOW { TAKEN_OFF_FIRST, DELETED_WHILE_LISTED };

// The list the object goes into, its object, and the object as loaded
// again from the file (null when it was never written).
PERS_LINKED_LIST *listFor(PERS_OBJECT_FILE *file, KIND kind)
{
    if (kind == KIND::GROUP) {
        GROUP_LIST *groups = nullptr;
        viewGroupList(file, &groups);
        return groups;
    }
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(file, &layers);
    return layers;
}

PERS_OBJECT *made(KIND kind)
{
    if (kind == KIND::GROUP)
        return new GROUP(GROUP::newArgs());
    return new OP_LAYER(OTYPE_RGBA, BBOX(0, 0, 9, 9), OP_LAYER::newArgs());
}

TEST_F(PictureObjectDeletion, DeletingAGroupOrALayerThenClosingTouchesNothingGone)
{
    for (KIND kind : {KIND::GROUP, KIND::OP_LAYER}) {
        for (HOW how : {HOW::TAKEN_OFF_FIRST, HOW::DELETED_WHILE_LISTED}) {
            for (bool written : {false, true}) {
                SCOPED_TRACE(std::string(kind == KIND::GROUP ? "group" : "op layer") +
                             (how == HOW::TAKEN_OFF_FIRST ? ", taken off first" : ", deleted while listed") +
                             (written ? ", written and loaded again" : ", never written"));
                deleteFile(fileName().c_str());
                TY_PATH path(fileName().c_str());
                {
                    NUMBERED_PERS_FILE file(&path);
                    file.create(0);
                    PICTURE_ROOT *root = new PICTURE_ROOT(PICTURE_ROOT::newArgs());
                    file.addObject(root);
                    file.setRoot(root);
                    if (written)
                        listFor(&file, kind)->addAtEnd(made(kind));
                    file.commit();
                    file.release(FALSE);
                    ASSERT_NO_PICTURE_ERROR();
                }
                NUMBERED_PERS_FILE file(&path);
                file.acquire(FALSE);
                ASSERT_NO_PICTURE_ERROR();
                PERS_LINKED_LIST *list = listFor(&file, kind);
                ASSERT_NE(list, nullptr);
                PERS_OBJECT *object = nullptr;
                if (written) {
                    list->viewAt(0, &object);
                } else {
                    object = made(kind);
                    list->addAtEnd(object);
                }
                ASSERT_NO_PICTURE_ERROR();
                ASSERT_NE(object, nullptr);
                if (how == HOW::TAKEN_OFF_FIRST) {
                    list->removeMember(object);
                    ASSERT_NO_PICTURE_ERROR();
                }
                delete object;
                file.release(FALSE);
                EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
                resetErrorState();
            }
        }
    }
    deleteFile(fileName().c_str());
}

} // namespace
