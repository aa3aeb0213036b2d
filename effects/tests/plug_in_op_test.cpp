// The plug-in filter operation: its stored record, damaged records,
// equivalence and copies, and runs over a real picture through the
// session's filter-run object.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "effects/plug_in_effect_manager.h"
#include "effects/plug_in_effect_op.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/picture_fixtures.h"
#include "effects/tests/plug_ins/test_plug_in_script.h"
#include "foundation/byte_fields.h"
#include "foundation/persd_array.h"
#include "paint/fill_interp.h"
#include "pixels/pix_store.h"
#include "platform/message_host.h"

namespace {

// The trailing slash matters because SetUp appends the library's file name straight onto this
// string.
const std::string OP_PLUG_IN_FOLDER = std::string(LW_TEST_PLUG_IN_ROOT) + "/filters/";

}  // namespace

// Fixture that drives the op, the session's run object and a scripted plug-in library together. A
// test sets what the plug-in will do through `script`, exercises the op, then reads what the
// plug-in saw through `log`. The dynamic loader keeps one copy of a library file per process, so
// these pointers reach the same data as any other load of that file.
class PlugInOpTest : public PictureEffectTest {
protected:
    void SetUp() override
    {
        // The maker goes in before the base SetUp, and the run object is fetched from the session
        // only after it.
        PLUG_IN_EFFECT_MANAGER::installSessionMaker();
        PictureEffectTest::SetUp();
        module = dlopen((OP_PLUG_IN_FOLDER + "lw_test_filters.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        // Both symbols are data inside the library, so the pointers are valid only while `module`
        // stays open. They are reset to defaults next because library data can outlive a single
        // test.
        script = static_cast<TEST_FILTER_SCRIPT *>(dlsym(module, "lwTestFilterScript"));
        log = static_cast<TEST_FILTER_LOG *>(dlsym(module, "lwTestFilterLog"));
        *script = TEST_FILTER_SCRIPT{};
        *log = TEST_FILTER_LOG{};
        script->askIn = script->askOut = 1;
        script->inHi = script->outHi = 2;
        session->viewPlugInEffectManager(&run);
        ASSERT_NE(run, nullptr);
        run->setPlugInFolder(OP_PLUG_IN_FOLDER);
        installMessageHost(&messages);
    }
    void TearDown() override
    {
        // The host is a member of the fixture, so it is unhooked before the fixture is destroyed.
        // The library is closed last, after the base teardown, and the null check covers a SetUp
        // that stopped at a failed dlopen.
        installMessageHost(nullptr);
        PictureEffectTest::TearDown();
        if (module != nullptr)
            dlclose(module);
    }
    // An op named `name` whose parameters are `bytes`, as acquiring leaves it.
    PLUG_IN_EFFECT_OP *opWith(const char *name, const std::string &bytes)
    {
        auto *op = new PLUG_IN_EFFECT_OP();
        op->setName(name);
        op->openPlugIn();
        // The bytes are planted in the run object, and updateParams then takes them into the op,
        // so no plug-in has to run. The length is passed explicitly, so zero bytes and an empty
        // string both work. The caller receives a heap op.
        run->setParamBlock(bytes.data(), int32_t(bytes.size()));
        op->updateParams();
        op->closePlugIn();
        return op;
    }

    void *module = nullptr;
    TEST_FILTER_SCRIPT *script = nullptr;
    TEST_FILTER_LOG *log = nullptr;
    PLUG_IN_EFFECT_MANAGER *run = nullptr;
    SCRIPTED_MESSAGE_HOST messages;
};

TEST_F(PlugInOpTest, TheRecordHoldsNameAndParametersAndReadsBack)
{
    PLUG_IN_EFFECT_OP *made = opWith("Scripted", std::string("\x01\x02\x03\x04\x05", 5));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(made->viewKind(), 48);
    MEM_PERS_FILE file;
    const int32_t id = storedAndUnloaded(file, made);
    auto &entity = file.entities[id];
    EXPECT_EQ(entity.classNumber, PLUG_IN_EFFECT_OP_TYPE);
    // Stored data leaves out the first four bytes of the 208-byte object, so an object offset
    // becomes a data offset by subtracting 4. The parameter size at 204 is therefore read at 200.
    EXPECT_EQ(entity.size, 208 - 4);
    ASSERT_EQ(entity.refs.size(), 7u);
    EXPECT_EQ(getInt32(entity.data.data(), 204 - 4), 5);
    // Slot 4 is the effect reference and stays empty for a plug-in op; slot 5 leads to the name
    // and slot 6 to the parameter block.
    EXPECT_EQ(entity.refs[4], 0);
    EXPECT_NE(entity.refs[5], 0);
    EXPECT_NE(entity.refs[6], 0);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *op = dynamic_cast<PLUG_IN_EFFECT_OP *>(loaded);
    ASSERT_NE(op, nullptr);
    EXPECT_STREQ(op->viewPlugInName(), "Scripted");
    ASSERT_EQ(op->viewParamSize(), 5);
    EXPECT_EQ(std::memcmp(op->viewParams(), "\x01\x02\x03\x04\x05", 5), 0);
    // Four bytes hold three characters and the terminator, so "Scripted" must come back cut to
    // "Scr".
    char name[4];
    GEOM_INTERP *interp = nullptr;
    op->viewAttributes(&interp, name, sizeof name);
    EXPECT_STREQ(name, "Scr");
    file.unloadObjects();
}

TEST_F(PlugInOpTest, DamagedRecordsAreRefused)
{
    // Each value spoils one thing in an otherwise good record. NONE is the control: it shows that
    // the unspoiled record loads, so the refusals come from the damage.
    enum DAMAGE { SIZE_NEGATIVE, SIZE_TOO_SMALL, SIZE_WITHOUT_BLOCK, NAME_UNTERMINATED, EFFECT_HELD, NONE };
    const struct {
        const char *what;
        DAMAGE damage;
    } cases[] = {{"negative size", SIZE_NEGATIVE},
                 {"size below the block", SIZE_TOO_SMALL},
                 {"size without a block", SIZE_WITHOUT_BLOCK},
                 {"name without its terminator", NAME_UNTERMINATED},
                 {"an effect in slot 5", EFFECT_HELD},
                 {"sound", NONE}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        resetErrorState();
        MEM_PERS_FILE file;
        const int32_t id = storedAndUnloaded(file, opWith("Scripted", "abcd"));
        auto &entity = file.entities[id];
        switch (c.damage) {
        case SIZE_NEGATIVE:
            putInt32(entity.data.data(), 200, -4);
            break;
        case SIZE_TOO_SMALL:
            // The block holds the four bytes of "abcd", so a size of 3 disagrees with it.
            putInt32(entity.data.data(), 200, 3);
            break;
        case SIZE_WITHOUT_BLOCK:
            // The size field still says 4 while the reference to the block is gone.
            entity.refs[6] = 0;
            break;
        case NAME_UNTERMINATED: {
            // The characters start the array's stored data.
            file.entities[entity.refs[5]].data[std::strlen("Scripted")] = 'x';
            break;
        }
        case EFFECT_HELD:
            // The name array's id is borrowed so that the slot holds an existing object; being
            // non-empty is enough to be refused.
            entity.refs[4] = entity.refs[5];
            break;
        case NONE:
            break;
        }
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.damage == NONE) {
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_NE(loaded, nullptr);
        } else {
            // A refused load must both raise the error and leave the caller's pointer null.
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            EXPECT_EQ(loaded, nullptr);
        }
        resetErrorState();
        file.unloadObjects();
    }
}

TEST_F(PlugInOpTest, AnOlderRecordReadsWithoutParameters)
{
    MEM_PERS_FILE file;
    auto *made = new PLUG_IN_EFFECT_OP();
    const int32_t id = storedAndUnloaded(file, made);
    // The older layout is 204 bytes with five references, which is 200 bytes of stored data. The
    // record is cut to match, losing the size field and the name and parameter references, so the
    // op must load with an empty name and no block.
    useLayout(file, {{PLUG_IN_EFFECT_OP_TYPE, 204, 5}});
    auto &entity = file.entities[id];
    entity.refs.resize(5);
    entity.data.resize(200);
    entity.size = 200;
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *op = dynamic_cast<PLUG_IN_EFFECT_OP *>(loaded);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->viewParamSize(), 0);
    EXPECT_EQ(op->viewParams(), nullptr);
    EXPECT_STREQ(op->viewPlugInName(), "");
    file.unloadObjects();
}

TEST_F(PlugInOpTest, EquivalenceAndCopies)
{
    PLUG_IN_EFFECT_OP *a = opWith("Scripted", "xyz");
    PLUG_IN_EFFECT_OP *same = opWith("Scripted", "xyz");
    // The variants differ from `a` in one respect each: length, last byte at equal length, name,
    // or having no parameters.
    PLUG_IN_EFFECT_OP *longer = opWith("Scripted", "xyzw");
    PLUG_IN_EFFECT_OP *otherBytes = opWith("Scripted", "xyq");
    PLUG_IN_EFFECT_OP *otherName = opWith("Invert", "xyz");
    PLUG_IN_EFFECT_OP *none = opWith("Scripted", "");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(a->isEquivalent(same));
    EXPECT_FALSE(a->isEquivalent(longer));
    EXPECT_FALSE(a->isEquivalent(otherBytes));
    EXPECT_FALSE(a->isEquivalent(otherName));
    EXPECT_FALSE(a->isEquivalent(none));
    EXPECT_EQ(none->viewParamSize(), 0);
    EXPECT_EQ(none->viewParams(), nullptr);
    BRED_OP *copy = nullptr;
    a->duplicate(nullptr, &copy, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(a->isEquivalent(copy));
    // A copy gets the stored bytes but not the mark that they are still live in the run object.
    EXPECT_FALSE(static_cast<PLUG_IN_EFFECT_OP *>(copy)->viewFreshParams());
    // Copying into another plug-in op replaces its name and parameters.
    none->copyTo(a);
    EXPECT_TRUE(a->isEquivalent(none));
    for (PLUG_IN_EFFECT_OP *op : {a, same, longer, otherBytes, otherName, none})
        delete op;
    delete copy;
}

TEST_F(PlugInOpTest, AcquireRunsAPreviewThatLeavesThePicture)
{
    TY_PATH path(temp.path("acquire.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    session->setCurrentPicture(picture);
    script->parameterBytes = 6;
    script->outputMode = 2;
    script->fillValue = 9;
    PLUG_IN_EFFECT_OP op;
    op.setName("Scripted");
    op.openPlugIn();
    // Starting at -1 shows that the 0 checked below was really written by the call.
    int16_t result = -1;
    op.acquireParams(&result);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(log->selectors, "12345");
    // The pixel keeps its original 102 instead of the scripted fill value 9, so the preview's
    // output did not reach the picture.
    EXPECT_EQ(redAt(*picture, 5, 5), 102);
    EXPECT_TRUE(op.viewFreshParams());
    ASSERT_EQ(op.viewParamSize(), 6);
    EXPECT_EQ(op.viewParams()[0], 0x5A);
    op.closePlugIn();
    // A plug-in that is not there gives -43 and keeps nothing.
    PLUG_IN_EFFECT_OP missing;
    missing.setName("Not There");
    missing.openPlugIn();
    missing.acquireParams(&result);
    // A missing plug-in is reported through `result` alone, with no error left pending.
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(result, -43);
    EXPECT_EQ(missing.viewParamSize(), 0);
    missing.closePlugIn();
    // The session lets go of the picture before it is closed and deleted.
    session->setCurrentPicture(nullptr);
    picture->close(FALSE);
    delete picture;
}

TEST_F(PlugInOpTest, ReplayAfterAcquiringReusesTheLiveParametersAndLaterReloads)
{
    TY_PATH path(temp.path("replay.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    session->setCurrentPicture(picture);
    script->parameterBytes = 2;
    PLUG_IN_EFFECT_OP op;
    op.setName("Scripted");
    op.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    op.openPlugIn();
    int16_t result = -1;
    op.acquireParams(&result);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_TRUE(op.viewFreshParams());
    // The live block differs from the stored one: the first replay shows
    // which it used.
    run->setParamBlock("\x33\x33", 2);
    *log = TEST_FILTER_LOG{};
    picture->softCommit();
    op.replayOn(picture);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    // The op still holds 0x5A from acquiring, so 0x33 shows that the fresh mark made this replay
    // use the live block. The replay clears the mark, and the next one must load the stored bytes
    // again and log 0x5A.
    EXPECT_EQ(log->firstParameter, 0x33);
    EXPECT_FALSE(op.viewFreshParams());
    *log = TEST_FILTER_LOG{};
    op.replayOn(picture);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(log->firstParameter, 0x5A);
    // Output copies input: the picture is as it was.
    EXPECT_EQ(redAt(*picture, 5, 5), 102);
    session->setCurrentPicture(nullptr);
    picture->close(FALSE);
    delete picture;
}

TEST_F(PlugInOpTest, AMissingPlugInAtReplayIsSkippedWithAMessage)
{
    TY_PATH path(temp.path("missing.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PLUG_IN_EFFECT_OP op;
    op.setName("Gone Away");
    op.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    EXPECT_FALSE(op.isPlugInAvailable());
    // Queues the reply the scripted host will give to the question asked by the next call.
    messages.answers.push_back(0);
    EXPECT_TRUE(op.confirmSkipMissingPlugIn());
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown.back().text.find("Plug-in \"Gone Away\" does not exist"), std::string::npos);
    picture->softCommit();
    op.replayOn(picture);
    // The skip leaves the replay through an error code, not a normal return, so the pending error
    // has to be cleared before the picture is closed.
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    resetErrorState();
    EXPECT_NE(messages.shown.back().text.find("Gone Away Skipped."), std::string::npos);
    picture->close(FALSE);
    delete picture;
}
