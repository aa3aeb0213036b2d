/*
 * Checks how a named group of media and the presets inside it are laid out, stored, read back,
 * deleted and refused. Tests build a MEDIA or a MEDIUM in memory and read its fields at fixed
 * offsets of the body. The storage tests write objects to a MEM_PERS_FILE, unload them and view
 * them again by id. A group reaches its media through a MEDIUM_ELEMENT_LIST, and each medium made
 * here reaches a TEXTURE. Failures show in the shared error slots, not in return values, so an
 * expected refusal has to be cleared before the next check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "picture/libraries/element_lists.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/libraries/media.h"
#include "picture/libraries/texture.h"

namespace {

// The error state outlives a single test, so it is cleared on both sides: an error left pending by
// one test would fail the next one's first errorPending check.
class Media : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(Media, NewGroupHasItsNameAndAnEmptyList)
{
    MEDIA media("Pencil", MEDIA::newArgs());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const unsigned char *body = media.viewBody();
    for (int i = 4; i < 67; ++i)
        ASSERT_EQ(body[i], 0) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(body + 67)), "Pencil");
    // The name field runs from 67 to 131. "Pencil" fills 67 to 72, so the zeros from 73 on cover
    // both the terminator and the padding.
    for (int i = 67 + 6; i < 132; ++i)
        ASSERT_EQ(body[i], 0) << i;
    MEDIUM_ELEMENT_LIST *list = media.viewMediumList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewType(), 190);
    EXPECT_EQ(list->viewCount(), 0);
}

TEST_F(Media, NameLongerThanItsFieldIsRefused)
{
    // The field has 65 bytes, 67 to 131, and one is needed for the terminator: 64 characters are
    // the longest name that fits.
    const struct {
        size_t length;
        bool fits;
    } cases[] = {{64, true}, {65, false}};
    for (const auto &c : cases) {
        std::string name(c.length, 'm');
        MEDIA media(name.c_str(), MEDIA::newArgs());
        EXPECT_EQ(errorPending() != 0, !c.fits) << c.length;
        if (c.fits) {
            char out[MEDIA_NAME_BYTES + 1];
            media.viewName(out);
            EXPECT_EQ(std::string(out), name);
        } else {
            EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
            // A refused name leaves the object without a list, so code that builds a group must
            // check for an error before it uses viewMediumList.
            EXPECT_EQ(media.viewMediumList(), nullptr);
        }
        resetErrorState();
    }
}

// A preset of the medium's own with the given settings.
MEDIUM *newMedium(const char *name, int16_t transparency, int16_t spacing)
{
    MEDIUM *medium = new MEDIUM(MEDIUM::newArgs());
    // The numbers differ from one another, and from the 40 and 25 some tests pass, so that two
    // settings written to each other's offsets would show up.
    medium->setParams(name, "Rough", "Papers", 3, 5, transparency, spacing, TRUE, TRUE, FALSE, TRUE, 12, 13, 2, 4,
                      FALSE, TRUE);
    return medium;
}

TEST_F(Media, MediumKeepsEachSettingTwiceAndItsTexture)
{
    MEDIUM *medium = newMedium("Bold", 40, 25);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // This pointer is read again after the later setters, so the checks count on the body staying
    // where it is.
    const unsigned char *b = medium->viewBody();
    EXPECT_STREQ(reinterpret_cast<const char *>(b + 4), "Bold");
    EXPECT_STREQ(reinterpret_cast<const char *>(b + 67), "Papers");
    EXPECT_STREQ(reinterpret_cast<const char *>(b + 88), "Papers");
    // (offset, value) of every int16 field; pairs hold the value twice.
    const struct {
        size_t offset;
        int16_t value;
    } shorts[] = {{106, 0}, {108, 0},   {110, 3},   {112, 3},   {114, 40}, {116, 40}, {118, 25}, {120, 25},
                  {122, 5}, {124, 5},   {126, 2},   {128, 2},   {130, 4},  {132, 4},  {134, 12}, {152, 13},
                  {154, 13}};
    for (const auto &f : shorts)
        EXPECT_EQ(getInt16(b, f.offset), f.value) << f.offset;
    // Four flags, each held twice: texture on at 136 and 137, then the flags 1, 0 and 1 in the
    // pairs up to 143.
    const unsigned char bytes[] = {1, 1, 1, 1, 0, 0, 1, 1};
    for (size_t i = 0; i < sizeof bytes; ++i)
        EXPECT_EQ(b[136 + i], bytes[i]) << 136 + i;
    EXPECT_EQ(b[150], 7);
    // The last two flags passed to setParams, FALSE and TRUE, are held once each.
    EXPECT_EQ(b[164], 0);
    EXPECT_EQ(b[165], 1);

    TEXTURE *texture = medium->viewTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(medium->viewRef(2), texture);
    char name[TEXTURE_LIB_NAME_BYTES + 1];
    texture->viewName(name);
    EXPECT_STREQ(name, "Rough");
    texture->viewLibraryName(name);
    EXPECT_STREQ(name, "Papers");

    // Only the second value of the pair moves: 112 becomes 9 while 110 keeps the 3 from setParams.
    medium->setBrushColumn("ignored", 9);
    EXPECT_EQ(getInt16(b, 110), 3);
    EXPECT_EQ(getInt16(b, 112), 9);

    // Names that do not fit are refused and change nothing.
    const std::string long_name(63, 'x'), long_lib(18, 'y');
    // The name field is bytes 4 to 66, 63 bytes, so 63 characters leave no room for the
    // terminator. The 18-character library name below would fit at 67, which has 21 bytes, but not
    // in its second place, 88 to 105, which has 18.
    medium->setParams(long_name.c_str(), "T", "L", 0, 0, 0, 0, FALSE, FALSE, FALSE, FALSE, 0, 0, 0, 0, FALSE, FALSE);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    medium->setParams("N", "T", long_lib.c_str(), 0, 0, 0, 0, FALSE, FALSE, FALSE, FALSE, 0, 0, 0, 0, FALSE, FALSE);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_STREQ(reinterpret_cast<const char *>(b + 4), "Bold");
    EXPECT_EQ(medium->viewTexture(), texture);
    // The texture is held twice and deleted once.
    delete medium;
}

TEST_F(Media, MediumRecordIsByteExact)
{
    // Bytes 4 to 167 of a medium after setParams("Bold", "Rough", "Papers",
    // column 3, fifth 5, transparency 40, spacing 25, texture on, flags 1 0
    // 1, twelfth 12, thirteenth 13, category 2, row 4, flags 0 1).
    const char expected[] = "426f6c6400000000000000000000000000000000000000000000000000000000"
                            "0000000000000000000000000000000000000000000000000000000000000050"
                            "6170657273000000000000000000000000000000506170657273000000000000"
                            "0000000000000000000003000300280028001900190005000500020002000400"
                            "04000c00010101010000010100000000000007000d000d000000000000000000"
                            "00010000";
    MEDIUM *medium = newMedium("Bold", 40, 25);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::string hex;
    char two[3];
    // Two digits a byte give 328 for the 164 bytes. Integers are stored low byte first: spacing 25
    // is 0x19 and appears as 19001900, its two copies.
    for (int i = 4; i < 168; ++i) {
        std::snprintf(two, sizeof two, "%02x", medium->viewBody()[i]);
        hex += two;
    }
    EXPECT_EQ(hex, expected);
    delete medium;
}

TEST_F(Media, StoredGroupComesBackAndTakesItsMediaAlongWhenDeleted)
{
    MEM_PERS_FILE file;
    MEDIA *media = new MEDIA("Chalk", MEDIA::newArgs());
    // The three media share a name, so the spacing is what tells them apart and shows that the
    // list keeps its order.
    for (int16_t spacing : {10, 20, 30})
        media->viewMediumList()->addAtEnd(newMedium("Fine", 0, spacing));
    media->storeTree(&file);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The id has to be taken before unloadObjects; afterwards the group is reached through the
    // file by id.
    int32_t id = media->viewObjectId();
    file.unloadObjects();

    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    MEDIA *read = dynamic_cast<MEDIA *>(object);
    ASSERT_NE(read, nullptr);
    char name[MEDIA_NAME_BYTES + 1];
    read->viewName(name);
    EXPECT_STREQ(name, "Chalk");
    MEDIUM_ELEMENT_LIST *list = read->viewMediumList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 3);
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    std::vector<int16_t> spacings;
    for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found)) {
        MEDIUM *medium = dynamic_cast<MEDIUM *>(member);
        ASSERT_NE(medium, nullptr);
        ASSERT_NE(medium->viewTexture(), nullptr);
        // Both references must come back as one object, not as two equal textures.
        EXPECT_EQ(medium->viewRef(2), medium->viewTexture());
        spacings.push_back(getInt16(medium->viewBody(), 120));
    }
    EXPECT_EQ(spacings, (std::vector<int16_t>{10, 20, 30}));

    // Deleting the stored group deletes its list, its media and their
    // textures, entities and all.
    delete read;
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(file.entities.size(), 0u);
    EXPECT_EQ(file.viewLoadedCount(), 0);
}

TEST_F(Media, DamagedRecordsAreRefused)
{
    MEM_PERS_FILE file;
    TEXTURE *texture = new TEXTURE(TEXTURE::newArgs());
    texture->storeTree(&file);
    const int32_t texture_id = texture->viewObjectId();
    MEDIA *group = new MEDIA("Pen", MEDIA::newArgs());
    group->storeTree(&file);
    const int32_t group_id = group->viewObjectId();
    file.unloadObjects();

    // Bodies without the 4-byte header: a media group's is 128 bytes, a
    // medium's 164.
    std::vector<unsigned char> group_body(128, 0), medium_body(164, 0);
    std::vector<unsigned char> long_group_name = group_body, long_medium_lib = medium_body;
    // Record offsets are 4 less than body offsets, so 63 is the name at 67. Filling it to the end
    // leaves no terminator.
    std::fill(long_group_name.begin() + 63, long_group_name.end(), 'g');
    // Record bytes 84 to 101 are the second library name, body 88 to 105, filled without a
    // terminator.
    std::fill(long_medium_lib.begin() + 84, long_medium_lib.begin() + 102, 'l');
    // Each record has one fault, with 0 for an empty reference. The text in what must also occur
    // in the error message, so rewording a message means changing it here too.
    const struct {
        const char *what;
        int32_t type;
        std::vector<unsigned char> data;
        std::vector<int32_t> refs;
    } cases[] = {
        {"not its list of media", MEDIA_TYPE, group_body, {texture_id}},
        {"group's name runs past", MEDIA_TYPE, long_group_name, {0}},
        {"not its texture", MEDIUM_TYPE, medium_body, {texture_id, group_id}},
        {"medium's name runs past", MEDIUM_TYPE, long_medium_lib, {0, 0}},
    };
    for (const auto &c : cases) {
        const int32_t id = file.putEntity(c.type, c.data, c.refs);
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.what;
        EXPECT_NE(std::string(errorMessage[errorLevel]).find(c.what), std::string::npos) << errorMessage[errorLevel];
        resetErrorState();
        file.unloadObjects();
    }
    // The sound forms of the same records load.
    for (const auto &c : {cases[0], cases[2]}) {
        // These two records were damaged only in their references, so the same data must load once
        // those are put right: the group with an empty list slot, the medium with one texture in
        // both slots.
        std::vector<int32_t> refs(c.refs.size(), 0);
        if (c.type == MEDIUM_TYPE)
            refs = {texture_id, texture_id};
        PERS_OBJECT *object = nullptr;
        file.viewObject(file.putEntity(c.type, c.data, refs), &object);
        EXPECT_FALSE(errorPending()) << c.what << ": " << errorMessage[errorLevel];
        resetErrorState();
        file.unloadObjects();
    }
}

} // namespace
