/*
 * Runs a session on a temporary library folder and checks brush, pattern, texture and medium
 * libraries from the bytes on disk up to the session's own bookkeeping. A library must be acquired
 * before its contents are read and released afterwards, and a directory refuses to remove one that
 * is still acquired. The session hands out one directory per kind and caches that give one library
 * object per path, so directories, elements and tests share the same objects. Folders come into
 * being on first request, and the directory for each is then kept in a numbered slot of the
 * session. Errors stay pending until reset, so a test that provokes one clears it before going on.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/session.h"
#include "picture/libraries/picture_directory.h"
#include "foundation/byte_fields.h"
#include "picture/libraries/element.h"
#include "picture/libraries/library_caches.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/library_roots.h"
#include "foundation/tests/library_test.h"
#include "picture/libraries/typed_lists.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

// A library folder of its own, with a session whose library folders lie in
// it.
class Libraries : public LibraryTest {
protected:
    // The library folder must be named before the session is built, because the session's start
    // already requests the brush library folder inside it.
    void SetUp() override
    {
        LibraryTest::SetUp();
        // The process id keeps test programs running side by side apart. The closing slash
        // matters, since names are appended to root directly.
        root = systemTempFolder() + "pers-libraries-" + std::to_string(currentProcessId()) + "/";
        // A run that was cut short may have left a folder under the same process id.
        clearTree(root);
        createFolder(root.c_str());
        // The picture folder is left out on purpose: a later test checks that the session makes it
        // only when asked.
        for (const char *sub : {"Brush Library/", "Pattern Library/", "Texture Library/"})
            createFolder((root + sub).c_str());
        SESSION::setLibraryFolder(root.c_str());
        session = new SESSION();
    }
    void TearDown() override
    {
        // The session goes before its files do. Tests may have replaced it or set it to null, and
        // deleting null does nothing.
        delete session;
        SESSION::setLibraryFolder(nullptr);
        clearTree(root);
        LibraryTest::TearDown();
    }
    // Empties a folder from the inside out, because remove() takes a folder only once it is empty.
    // The argument must end in a slash, as entry names are appended to it. Results are not looked
    // at, so a folder that does not exist is simply passed over.
    static void clearTree(const std::string &folder)
    {
        std::vector<FOLDER_ENTRY> entries;
        listFolder(folder.c_str(), &entries);
        for (const FOLDER_ENTRY &e : entries) {
            if (e.kind == PATH_FOLDER)
                clearTree(folder + e.name + "/");
            else
                deleteFile((folder + e.name).c_str());
        }
        ::remove(folder.c_str());
    }
    // Answers an empty list when the file cannot be opened, and a shorter one when it ends early.
    std::vector<unsigned char> readBytes(const std::string &file, off_t offset, size_t count)
    {
        std::vector<unsigned char> out(count);
        FILE *f = std::fopen(file.c_str(), "rb");
        if (f == nullptr)
            return {};
        ::fseeko(f, offset, SEEK_SET);
        // Cutting the list to what was read makes a short file compare unequal, where padding
        // zeros might have hidden it.
        out.resize(std::fread(out.data(), 1, count, f));
        std::fclose(f);
        return out;
    }
    void writeText(const std::string &file, const char *text)
    {
        FILE *f = std::fopen(file.c_str(), "wb");
        std::fputs(text, f);
        std::fclose(f);
    }

    std::string root;
    SESSION *session = nullptr;
};

// Creates a library of a kind, checks the header bytes at disk offset 162,
// reopens it and finds the root's empty list.
template <class LIBRARY, class ROOT>
void createAndReopen(const std::string &file, const char *type_name, size_t header_size)
{
    TY_PATH path(file.c_str());
    {
        // The block destroys this first object, so the second one below has to get everything back
        // from the file.
        LIBRARY library(&path);
        library.create();
        ASSERT_FALSE(errorPending()) << type_name;
        // create() leaves the library acquired once, so a single release balances it.
        EXPECT_EQ(library.viewAcquisitions(), 1);
        library.release(FALSE);
    }
    std::vector<unsigned char> header(header_size);
    FILE *f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 162, SEEK_SET);
    ASSERT_EQ(std::fread(header.data(), 1, header_size, f), header_size);
    std::fclose(f);
    // The name sits at the start, zeros fill the gap, and the last four bytes hold the value 1.
    // For BRUSH_LIBRARY, 13 characters in 20 bytes, that means zeros at 13 to 15 and the number at
    // 16; the texture header of 24 bytes has it at 20.
    std::vector<unsigned char> expected(header_size, 0);
    std::memcpy(expected.data(), type_name, std::strlen(type_name));
    putInt32(expected.data(), header_size - 4, 1);
    EXPECT_EQ(header, expected) << type_name;

    LIBRARY library(&path);
    library.acquire(FALSE);
    ASSERT_FALSE(errorPending()) << type_name;
    PERS_OBJECT *contents = nullptr;
    library.viewRootRef1(&contents);
    ASSERT_FALSE(errorPending()) << type_name;
    // The root's reference is typed as a general object, so the cast doubles as a check that a
    // list was read back.
    PERS_LINKED_LIST *list = dynamic_cast<PERS_LINKED_LIST *>(contents);
    ASSERT_NE(list, nullptr) << type_name;
    EXPECT_EQ(list->viewCount(), 0);
    PERS_OBJECT *root_object = nullptr;
    library.viewRoot(&root_object);
    EXPECT_NE(dynamic_cast<ROOT *>(root_object), nullptr) << type_name;
    // A pattern library's root also reads back the raster file of its
    // pattern pixels.
    constexpr bool has_raster = std::is_same_v<ROOT, PATTERN_LIBRARY_ROOT>;
    // The branch is dropped at compile time for the other root types, which therefore need no
    // viewRasterFile.
    if constexpr (has_raster) {
        EXPECT_NE(static_cast<ROOT *>(root_object)->viewRasterFile(), nullptr);
    }
    // The root and its list make two loaded objects, and the raster file makes three for a pattern
    // library.
    EXPECT_EQ(library.viewLoadedCount(), has_raster ? 3 : 2);
    library.release(FALSE);
    EXPECT_FALSE(errorPending());
}

TEST_F(Libraries, EachKindIsCreatedReopenedAndValidated)
{
    // The helper leaves its files behind, and the checks below use them as genuine examples of
    // each kind.
    createAndReopen<BRUSH_LIBRARY, BRUSH_LIBRARY_ROOT>(root + "b.lib", "BRUSH_LIBRARY", 20);
    createAndReopen<PATTERN_LIBRARY, PATTERN_LIBRARY_ROOT>(root + "p.lib", "PATTERN_LIBRARY", 20);
    createAndReopen<TEXTURE_LIBRARY, TEXTURE_LIB_ROOT>(root + "t.lib", "TEXTURE_LIBRARY", 24);
    createAndReopen<MEDIUM_LIBRARY, MEDIA_LIB_ROOT>(root + "m.lib", "MEDIUM_LIBRARY", 20);

    TY_PATH brush((root + "b.lib").c_str());
    TY_PATH texture((root + "t.lib").c_str());
    TY_PATH pattern((root + "p.lib").c_str());
    TY_PATH missing((root + "none").c_str());
    EXPECT_TRUE(BRUSH_LIBRARY::isBrushLibrary(&brush));
    EXPECT_FALSE(BRUSH_LIBRARY::isBrushLibrary(&texture));
    EXPECT_TRUE(TEXTURE_LIBRARY::isTextureLibrary(&texture));
    EXPECT_FALSE(TEXTURE_LIBRARY::isTextureLibrary(&brush));
    EXPECT_TRUE(PATTERN_LIBRARY::isPatternLibrary(&pattern));
    EXPECT_FALSE(PATTERN_LIBRARY::isPatternLibrary(&brush));
    EXPECT_FALSE(BRUSH_LIBRARY::isBrushLibrary(&missing));
    // Asking about a missing file may leave an error pending, which must not reach the next check.
    resetErrorState();
    // The text is 45 bytes long, so the file ends well before offset 162, where a library's type
    // name begins.
    writeText(root + "text", "not a library at all, just some words of text");
    TY_PATH text((root + "text").c_str());
    EXPECT_FALSE(BRUSH_LIBRARY::isBrushLibrary(&text));
    resetErrorState();
}

TEST_F(Libraries, CacheGivesOneObjectPerPath)
{
    BRUSH_LIB_CACHE *cache = nullptr;
    session->viewBrushLibCache(&cache);
    ASSERT_NE(cache, nullptr);
    TY_PATH path((root + "x.lib").c_str());
    TY_PATH other_case((root + "X.lib").c_str());
    BRUSH_LIBRARY *first = nullptr, *second = nullptr, *third = nullptr;
    Boolean is_new = FALSE;
    // No file lies at this path: the cache answers an object for the path alone, without an error.
    cache->get(&path, &first, &is_new);
    EXPECT_TRUE(is_new);
    cache->get(&path, &second, &is_new);
    EXPECT_FALSE(is_new);
    EXPECT_EQ(first, second);
    // Paths are told apart by case, so x.lib and X.lib are two libraries with an object each.
    cache->get(&other_case, &third, &is_new);
    EXPECT_TRUE(is_new);
    EXPECT_NE(first, third);
    EXPECT_FALSE(errorPending());
}

TEST_F(Libraries, PatternDirectoryListsAndRemovesOnlyLibraries)
{
    PATTERN_LIB_DIRECTORY *directory = nullptr;
    session->viewCurrentPatternLibDir(&directory);
    ASSERT_NE(directory, nullptr);
    PATTERN_LIBRARY *library = nullptr;
    directory->createPatternLib("Stripes", &library);
    ASSERT_FALSE(errorPending());
    // A plain file and a subfolder lie next to the library to show that the listing passes over
    // both.
    writeText(root + "Pattern Library/notes.txt", "not a library");
    createFolder((root + "Pattern Library/sub").c_str());

    ELEMENT_LIST *list = nullptr;
    directory->viewElements(&list);
    // The second request must not add the same library again, and the count of 1 below would show
    // it.
    directory->viewElements(&list);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(list->viewCount(), 1u);
    LL_Member member = nullptr;
    list->viewAt(0, &member);
    ELEMENT *element = static_cast<ELEMENT *>(member);
    EXPECT_STREQ(element->viewName(), "Stripes");

    // An acquired library is not removed; released, it is.
    library->acquire(FALSE);
    // One acquisition is enough to block removal, and the file must survive the refusal. A single
    // release then clears the way, so createPatternLib itself leaves the library unacquired.
    directory->removeByName("Stripes");
    EXPECT_EQ(errorCode[0], 27300);
    resetErrorState();
    EXPECT_NE(pathKind((root + "Pattern Library/Stripes").c_str()), PATH_NONE);
    library->release(FALSE);
    directory->removeByName("Stripes");
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(pathKind((root + "Pattern Library/Stripes").c_str()), PATH_NONE);
    EXPECT_NE(pathKind((root + "Pattern Library/notes.txt").c_str()), PATH_NONE);

    // An element naming a file that is no pattern library removes nothing.
    directory->addElement(new ELEMENT("notes.txt", ELEMENT_PATTERN_LIBRARY, directory));
    // The element claims to be a pattern library, but the file itself is checked before anything
    // is deleted. This refusal has the code -27300, unlike the 27300 given for a library in use.
    directory->removeByName("notes.txt");
    EXPECT_EQ(errorCode[0], -27300);
    resetErrorState();
    EXPECT_NE(pathKind((root + "Pattern Library/notes.txt").c_str()), PATH_NONE);
}

TEST_F(Libraries, CreatingOverAnExistingFileMovesItAside)
{
    TEXTURE_LIB_DIRECTORY *directory = nullptr;
    session->viewCurrentTextureLibDir(&directory);
    ASSERT_NE(directory, nullptr);
    const std::string folder = root + "Texture Library/";
    // This file occupies the very name the new library is to have.
    writeText(folder + "Default", "an old file");
    TEXTURE_LIBRARY *library = nullptr;
    directory->createTextureLib("Default", &library);
    ASSERT_FALSE(errorPending());
    TY_PATH made((folder + "Default").c_str());
    EXPECT_TRUE(TEXTURE_LIBRARY::isTextureLibrary(&made));
    // The old contents are found whole under the new name, so the file was moved and not
    // overwritten.
    EXPECT_EQ(readBytes(folder + "Renamed Item", 0, 11), std::vector<unsigned char>({'a', 'n', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'}));

    // A second one moves the library aside too, under a name of its own.
    directory->createTextureLib("Default", &library);
    ASSERT_FALSE(errorPending());
    // Renamed Item is already taken by the text file, so the next free name carries the number 2.
    TY_PATH renamed((folder + "Renamed Item 2").c_str());
    EXPECT_TRUE(TEXTURE_LIBRARY::isTextureLibrary(&renamed));

    ELEMENT_LIST *list = nullptr;
    directory->viewElements(&list);
    EXPECT_EQ(list->viewCount(), 2u);  // Default and Renamed Item 2; the text file is not listed

    // A name that climbs out of the library folder is refused with a code of its own.
    directory->createTextureLib("../escape", &library);
    EXPECT_EQ(errorCode[0], -46901);
    resetErrorState();
}

TEST_F(Libraries, ElementsOpenTheirLibrariesThroughTheCaches)
{
    PATTERN_LIB_DIRECTORY *directory = nullptr;
    session->viewCurrentPatternLibDir(&directory);
    PATTERN_LIBRARY *made = nullptr;
    directory->createPatternLib("Dots", &made);
    ASSERT_FALSE(errorPending());
    // Two separate elements with the same name and directory stand for one file, so they must lead
    // to one library object.
    ELEMENT a("Dots", ELEMENT_PATTERN_LIBRARY, directory);
    ELEMENT b("Dots", ELEMENT_PATTERN_LIBRARY, directory);
    PATTERN_LIBRARY *la = nullptr, *lb = nullptr;
    a.viewPatternLib(&la);
    b.viewPatternLib(&lb);
    // The element finds the object the directory made earlier, not a second copy for the same
    // file.
    EXPECT_EQ(la, made);
    EXPECT_EQ(la, lb);
    TEXTURE_LIBRARY *texture = nullptr;
    // An element opens only its own kind of library. The request for a texture fails with an error
    // and leaves the result null.
    a.viewTextureLib(&texture);
    EXPECT_EQ(errorCode[0], -27007);
    EXPECT_EQ(texture, nullptr);
    resetErrorState();
}

TEST_F(Libraries, TextureCacheReleasesAcquiredLibrariesWhenItGoes)
{
    TEXTURE_LIB_DIRECTORY *directory = nullptr;
    session->viewCurrentTextureLibDir(&directory);
    TEXTURE_LIBRARY *library = nullptr;
    directory->createTextureLib("Rough", &library);
    // The library is left acquired with no release of its own, so that the cache has something to
    // give back.
    library->acquire(FALSE);
    ASSERT_FALSE(errorPending());
    // The session's end deletes the cache, which releases the library first.
    delete session;
    // TearDown deletes the session too, and the null pointer keeps it from being deleted twice.
    session = nullptr;
    EXPECT_FALSE(errorPending());
}

TEST_F(Libraries, AcquiredLibrariesOfEveryKindAreNotRemoved)
{
    BRUSH_LIB_DIRECTORY *brushes = nullptr;
    session->viewCurrentBrushLibDir(&brushes);
    // The path must be the one the directory forms for the name Soft, so that the directory and
    // the cache mean the same library.
    TY_PATH brush_path((root + "Brush Library/Soft").c_str());
    BRUSH_LIB_CACHE *brush_cache = nullptr;
    session->viewBrushLibCache(&brush_cache);
    BRUSH_LIBRARY *brush = nullptr;
    Boolean is_new = FALSE;
    brush_cache->get(&brush_path, &brush, &is_new);
    // The new library is already acquired after create(), so the removal below is refused without
    // a separate acquire.
    brush->create();
    ASSERT_FALSE(errorPending());
    // The library was made through the cache and not by the directory, so its element is added by
    // hand.
    brushes->addElement(new ELEMENT("Soft", ELEMENT_BRUSH_LIBRARY, brushes));
    brushes->removeByName("Soft");
    EXPECT_EQ(errorCode[0], 27400);
    EXPECT_STREQ(errorMessage[0], "Cannot remove brush library");
    resetErrorState();
    brush->release(FALSE);
    brushes->removeByName("Soft");
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(pathKind(brush_path.viewString()), PATH_NONE);

    TEXTURE_LIB_DIRECTORY *textures = nullptr;
    session->viewCurrentTextureLibDir(&textures);
    TEXTURE_LIBRARY *texture = nullptr;
    textures->createTextureLib("Canvas", &texture);
    // In contrast to the brush library above, one made through its directory has to be acquired
    // explicitly.
    texture->acquire(FALSE);
    textures->removeByName("Canvas");
    EXPECT_EQ(errorCode[0], 46900);
    resetErrorState();
    texture->release(FALSE);

    // An element of another kind is refused by each directory.
    PATTERN_LIB_DIRECTORY *patterns = nullptr;
    session->viewCurrentPatternLibDir(&patterns);
    patterns->addElement(new ELEMENT("Soft", ELEMENT_BRUSH_LIBRARY, patterns));
    // The kind of the element alone is enough for a refusal, with the same code as for a file that
    // is no pattern library.
    patterns->removeByName("Soft");
    EXPECT_EQ(errorCode[0], -27300);
    resetErrorState();
    textures->addElement(new ELEMENT("Soft", ELEMENT_PATTERN_LIBRARY, textures));
    textures->removeByName("Soft");
    EXPECT_EQ(errorCode[0], -46900);
    resetErrorState();
}

// The picture folder is made on first request, on disk and in slot 16, and
// only then; the next request answers the same directory.
TEST_F(Libraries, PictureFolderIsMadeOnFirstRequest)
{
    const std::string folder = root + "picture_folder";
    // Looking into the slot is no request: it answers null and makes nothing on disk.
    EXPECT_EQ(session->viewSlot(16), nullptr);
    EXPECT_EQ(pathKind(folder.c_str()), PATH_NONE);
    PICTURE_DIRECTORY *pictures = nullptr;
    session->viewCurrentPicDir(&pictures);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pathKind(folder.c_str()), PATH_FOLDER);
    EXPECT_EQ(session->viewSlot(16), static_cast<void *>(pictures));
    PICTURE_DIRECTORY *again = nullptr;
    session->viewCurrentPicDir(&again);
    EXPECT_EQ(again, pictures);
    int other = 0;
    // Callers may read this slot but not fill it, or the session would lose the directory it keeps
    // there.
    session->setSlot(16, &other);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION) << "the slot is the session's own";
}

// Every library folder is made on disk on the first request and its
// directory object kept in its slot; a file lying where the folder should
// be is an error that keeps nothing, and the request after it tries again.
// (The brush library folder is requested by the session's start.)
TEST_F(Libraries, LibraryFoldersAreMadeOnFirstRequestAndRetriedAfterAFailure)
{
    // Each function asks for one kind of directory and returns it as a plain pointer, so one loop
    // can compare it with the slot. The local pointer starts at null, so a request that fails and
    // writes nothing comes back as null.
    const struct {
        const char *folder;
        int32_t slot;
        void *(*view)(SESSION *);
    } cases[] = {
        {"Pattern Library", 21,
         [](SESSION *s) -> void * {
             PATTERN_LIB_DIRECTORY *d = nullptr;
             s->viewCurrentPatternLibDir(&d);
             return d;
         }},
        {"Texture Library", 22,
         [](SESSION *s) -> void * {
             TEXTURE_LIB_DIRECTORY *d = nullptr;
             s->viewCurrentTextureLibDir(&d);
             return d;
         }},
        {"picture_folder", 16,
         [](SESSION *s) -> void * {
             PICTURE_DIRECTORY *d = nullptr;
             s->viewCurrentPicDir(&d);
             return d;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = root + c.folder;
        // SetUp made two of these folders in advance, so they are taken away to get a true first
        // request.
        clearTree(folder + "/");
        // Made on the first request.
        delete session;
        // A new session starts with empty slots, and its start must not make this folder by
        // itself.
        session = new SESSION();
        ASSERT_FALSE(errorPending());
        ASSERT_EQ(pathKind(folder.c_str()), PATH_NONE);
        void *made = c.view(session);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(pathKind(folder.c_str()), PATH_FOLDER);
        EXPECT_EQ(session->viewSlot(c.slot), made);
        // A repeated request answers the directory already kept in the slot instead of making
        // another.
        EXPECT_EQ(c.view(session), made);

        // A file in the way: an error, nothing kept; then a second try.
        delete session;
        session = new SESSION();
        // The first half made this folder, and a file of the same name can only be created once it
        // is gone.
        clearTree(folder + "/");
        {
            FILE *in_the_way = std::fopen(folder.c_str(), "w");
            ASSERT_NE(in_the_way, nullptr);
            std::fclose(in_the_way);
        }
        EXPECT_EQ(c.view(session), nullptr);
        EXPECT_TRUE(errorPending());
        resetErrorState();
        // An empty slot is what lets a later request try again; a failed directory kept here would
        // be handed out from then on.
        EXPECT_EQ(session->viewSlot(c.slot), nullptr);
        // The file in the way is neither deleted nor replaced by the session.
        EXPECT_EQ(pathKind(folder.c_str()), PATH_PLAIN_FILE);
        deleteFile(folder.c_str());
        // The same session succeeds now, so the earlier failure leaves no lasting mark on it.
        made = c.view(session);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(pathKind(folder.c_str()), PATH_FOLDER);
        EXPECT_EQ(session->viewSlot(c.slot), made);
    }

    const std::string brushes = root + "Brush Library";
    delete session;
    // No session may exist while the file is put in place, since its start requests this folder.
    // The pointer is null in case an assertion ends the test here and TearDown runs.
    session = nullptr;
    clearTree(brushes + "/");
    {
        FILE *in_the_way = std::fopen(brushes.c_str(), "w");
        ASSERT_NE(in_the_way, nullptr);
        std::fclose(in_the_way);
    }
    {
        // The constructor cannot return a failure, so it leaves an error pending. The block then
        // destroys this session before the folder is put right.
        SESSION refused;
        EXPECT_TRUE(errorPending()) << "a file where the brush library folder should be";
        resetErrorState();
    }
    deleteFile(brushes.c_str());
    // Here the retry is a whole new session, because the brush library folder is requested at the
    // start.
    session = new SESSION();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pathKind(brushes.c_str()), PATH_FOLDER);
    BRUSH_LIB_DIRECTORY *made = nullptr;
    session->viewCurrentBrushLibDir(&made);
    // The brush directory has slot 18 and is kept in the same way as the others.
    EXPECT_EQ(session->viewSlot(18), static_cast<void *>(made));
}

} // namespace
