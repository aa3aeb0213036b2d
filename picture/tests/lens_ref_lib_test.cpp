#include <gtest/gtest.h>

#include <vector>

#include "foundation/error_slots.h"
#include "picture/libraries/library_roots.h"

namespace {

class LibraryContents : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// A lens reference: slot 1 the lens, slot 2 a second object or null.
PERS_OBJECT *newRef(PERS_OBJECT *lens, PERS_OBJECT *second)
{
    PERS_OBJECT *entry = new PERS_OBJECT(newPersArgs(96, 4, 12));
    entry->setRef(1, lens);
    entry->setRef(2, second);
    return entry;
}

std::vector<PERS_OBJECT *> entriesOf(LENS_REF_LIB &library)
{
    std::vector<PERS_OBJECT *> out;
    PERS_OBJECT *entry = nullptr;
    Boolean found = FALSE;
    library.viewList()->viewFirst(&entry, &found);
    while (found) {
        out.push_back(entry);
        library.viewList()->viewNext(&entry, &found);
    }
    return out;
}

TEST_F(LibraryContents, LensReferencesAreRemovedByLensOrBySecond)
{
    PERS_OBJECT lens(newPersArgs(70, 4, 4)), other_lens(newPersArgs(70, 4, 4));
    PERS_OBJECT second(newPersArgs(70, 4, 4)), unused(newPersArgs(70, 4, 4));
    LENS_REF_LIB library(LENS_REF_LIB::newArgs());
    PERS_OBJECT *with_second = newRef(&lens, &second);
    PERS_OBJECT *alone = newRef(&lens, nullptr);
    PERS_OBJECT *alone_again = newRef(&lens, nullptr);
    PERS_OBJECT *other = newRef(&other_lens, nullptr);
    for (PERS_OBJECT *e : {with_second, alone, alone_again, other})
        library.viewList()->addAtEnd(e);

    // The entry that names the lens with a second object stays; only the
    // first entry of the lens alone goes.
    library.removeRef(&lens);
    EXPECT_EQ(entriesOf(library), (std::vector<PERS_OBJECT *>{with_second, alone_again, other}));
    library.removeRef(&unused);
    EXPECT_EQ(entriesOf(library).size(), 3u);

    // An empty slot 2 never matches the second-object removal.
    library.removeRefBySecond(nullptr);
    EXPECT_EQ(entriesOf(library).size(), 3u);
    library.removeRefBySecond(&second);
    EXPECT_EQ(entriesOf(library), (std::vector<PERS_OBJECT *>{alone_again, other}));
    EXPECT_FALSE(errorPending());
}

} // namespace
