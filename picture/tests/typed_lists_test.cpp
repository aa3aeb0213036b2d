// The lists of the library caches, folders and picture cache: plain linked
// lists of their own class that empty themselves and never touch their
// members.
#include "foundation/tests/library_test.h"
#include "picture/libraries/typed_lists.h"

namespace {

class LinkedList : public LibraryTest {};

TEST_F(LinkedList, TypedListsEmptyThemselvesWithoutTouchingMembers)
{
    int a = 1, b = 2;
    {
        ELEMENT_LIST elements;
        BRUSH_LIB_LIST brushes;
        TEXTURE_LIB_LIST textures;
        for (LINKED_LIST *list : {static_cast<LINKED_LIST *>(&elements),
                                  static_cast<LINKED_LIST *>(&brushes),
                                  static_cast<LINKED_LIST *>(&textures)}) {
            list->addAtEnd(&a);
            list->addAtEnd(&b);
        }
    }
    EXPECT_EQ(a + b, 3);
    EXPECT_FALSE(errorPending());
}

}  // namespace
