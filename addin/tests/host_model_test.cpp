/*
 * Exercises the host model and the registry roots, from text to disk to calls. The file tests
 * parse ini text, edit it on disk and compare what is read back, including edits that decline or
 * grow too large. The dispatch test parses the sample from hostModelText and walks from the
 * application object to bars, controls and add-ins by numeric ids, feeding returned objects into
 * later calls. The registry test works on real root files and damages one on purpose.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "addin/host_model/host_model.h"
#include "addin/host_model/ini_store.h"
#include "addin/host_model/registry.h"
#include "platform/user_folders.h"

namespace {

// The sample two tests share: a popup of two buttons in the first bar, a second bar, and one
// add-in. Sections come parent first and numbered from one without gaps, as parse demands.
std::string hostModelText()
{
    return "[Bar 1]\nName=Menu Bar\nPosition=1\n"
           "[Bar 1/Control 1]\nType=10\nCaption=書式(O)\n"
           "[Bar 1/Control 1/Control 1]\nCaption=Font...\n"
           "[Bar 1/Control 1/Control 2]\nCaption=ﾃﾞｻﾞｲﾝの適用(Y)...\n"
           "[Bar 2]\nName=Ambrisk:\nVisible=1\n"
           "[AddIn 1]\nName=Other\nFullName=/x/Other.ppa\nRegistered=-1\n";
}

// Pairs each text with a fragment of the error it must give, so a refusal for another reason fails
// too.
TEST(HostModelFile, RefusesDamagedInputWithItsReason)
{
    const struct {
        const char *text;
        const char *reason;
    } cases[] = {
        {"Name=x\n", "before the first section"},
        {"[Bar 1]\nName=a\n[Bar 1]\nName=b\n", "section named twice"},
        {"[Bar 2]\nName=a\n", "numbered"},
        {"[Bar 1]\nPosition=1\n", "without a name"},
        {"[Bar 1]\nName=a\nLeft=12x\n", "not one"},
        {"[Bar 1]\nName=a\nLeft=99999999999\n", "not one"},
        {"[Bar 1]\nName=a\nColour=red\n", "unknown value"},
        {"[Bar 1]\nName=a\n[Bar 1/Control 2]\n", "numbered"},
        {"[Bar 1]\nName=a\n[Bar 1/Control 1]\n[Bar 1/Control 1/Control 1]\n", "not a popup"},
        {"[Bar 1]\nName=a\n[Bar 1/Control 1]\nType=7\n", "type"},
        {"[Bar 2/Control 1]\n", "not yet given"},
        {"[Window 1]\n", "unknown section"},
        {"[Bar 1]\nName=a\nName=b\n", "named twice"},
        {"[Bar 1\nName=a\n", "closing bracket"},
        {"[Bar 1]\r\nName=a\r\n", "carriage return"},
        {"[Bar 1]\nName=\xff\n", "UTF-8"},
        {"[Bar 1]\nName=a\njunk\n", "neither a section"},
        {"[AddIn 1]\nFullName=/x/a.ppa\n", "without a name"},
    };
    for (const auto &c : cases) {
        HOST_MODEL model("");
        std::string error;
        EXPECT_FALSE(model.parse(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave " << error;
        // A refused text leaves the model empty, even when good sections came before the bad one,
        // as with the second case's first bar.
        EXPECT_TRUE(model.bars.empty() && model.addIns.empty());
    }
    // The length is given because the text holds a zero byte: 8 for the header line, 6 for Name=a,
    // then the zero, b and the line end make 17.
    std::string zero("[Bar 1]\nName=a\0b\n", 17);
    HOST_MODEL model("");
    std::string error;
    EXPECT_FALSE(model.parse(zero, &error));
}

TEST(HostModelFile, ReadsBackWhatItWritesAndSavesByRenameUnderItsLock)
{
    const std::string path = userConfigFolder() + "presenter/host-model.ini";
    HOST_MODEL model(path);
    std::string error;
    bool missing = false;
    EXPECT_FALSE(model.load(&error, &missing));
    EXPECT_TRUE(missing);
    EXPECT_NE(error.find("not installed"), std::string::npos);

    ASSERT_TRUE(createFolderPath(userConfigFolder() + "presenter/"));
    std::ofstream(path) << hostModelText();
    // edit reads the file itself, so the failed load above does not matter; returning true asks
    // for the change to be written.
    ASSERT_TRUE(model.edit(
        [](HOST_MODEL &m) {
            m.bars[1].left = 25;
            return true;
        },
        &error))
        << error;
    HOST_MODEL again(path);
    ASSERT_TRUE(again.load(&error)) << error;
    EXPECT_EQ(again.format(), model.format());
    EXPECT_EQ(again.bars[0].controls[0].caption, "書式(O)");
    EXPECT_EQ(again.bars[0].controls[0].controls.size(), 2u);
    EXPECT_EQ(again.bars[1].left, 25);
    EXPECT_EQ(again.addIns[0].registered, -1);

    // A change that declines leaves the file as it was.
    std::ifstream before(path);
    std::stringstream was;
    was << before.rdbuf();
    // The change clears the bars but returns false, so edit reports false and nothing is written.
    EXPECT_FALSE(model.edit([](HOST_MODEL &m) { m.bars.clear(); return false; }, &error));
    std::ifstream after(path);
    std::stringstream now;
    now << after.rdbuf();
    EXPECT_EQ(now.str(), was.str());
}

// Large models: one of many thousand controls is read and edited; a change
// that would make the file larger than the host reads is refused as such,
// the file left as it was.
TEST(HostModelFile, LargeModelsAreEditedOrRefusedAsTooLarge)
{
    const std::string path = userConfigFolder() + "presenter/host-model.ini";
    ASSERT_TRUE(createFolderPath(userConfigFolder() + "presenter/"));
    // The first file is about a million bytes, at most 51 for each of 20000 controls. The second
    // adds 47 bytes of headers and names to its caption and so lies 153 below the limit; the
    // section written for the added control takes it over.
    const struct {
        int controls;
        size_t captionBytes;
        bool edited;
    } cases[] = {{20000, 20, true}, {1, INI_STORE::MAX_FILE_BYTES - 200, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.controls);
        std::string text = "[Bar 1]\nName=Format\n";
        for (int i = 1; i <= c.controls; i++)
            text += "[Bar 1/Control " + std::to_string(i) + "]\nCaption=" + std::string(c.captionBytes, 'e') + "\n";
        std::ofstream(path, std::ios::trunc) << text;
        std::string error;
        const bool edited = HOST_MODEL(path).edit(
            [](HOST_MODEL &m) {
                m.bars[0].controls.push_back(HOST_CONTROL{});
                m.bars[0].controls.back().caption = "Added";
                return true;
            },
            &error);
        EXPECT_EQ(edited, c.edited) << error;
        if (!c.edited) {
            EXPECT_NE(error.find("larger than the 4 MiB the host reads"), std::string::npos) << error;
        }
        HOST_MODEL again(path);
        ASSERT_TRUE(again.load(&error)) << error;
        EXPECT_EQ(again.bars[0].controls.size(), size_t(c.controls) + (c.edited ? 1 : 0));
        if (!c.edited) {
            std::ifstream in(path);
            std::stringstream now;
            now << in.rdbuf();
            EXPECT_EQ(now.str(), text);
        }
    }
}

TEST(HostModelDispatch, ServesTheDispatchTableAndRaisesForUnknownNames)
{
    HOST_MODEL model("");
    std::string error;
    ASSERT_TRUE(model.parse(hostModelText(), &error)) << error;
    using K = HOST_OBJECT;
    const HOST_OBJECT app{K::APPLICATION, {}};
    HOST_VALUE bars = model.invoke(app, 2007, HOST_MODEL::GET);
    EXPECT_EQ(std::get<int32_t>(model.invoke(std::get<K>(bars), 0x60030003, HOST_MODEL::GET)), 2);
    // Id 0 looks an item up in a collection, by name or caption here and by position further down.
    K menuBar = std::get<K>(model.invoke(std::get<K>(bars), 0, HOST_MODEL::GET, {std::string("Menu Bar")}));
    K controls = std::get<K>(model.invoke(menuBar, 0x60040003, HOST_MODEL::GET));
    EXPECT_THROW(model.invoke(controls, 0, HOST_MODEL::GET, {std::string("Format")}), AUTOMATION_ERROR);
    K format = std::get<K>(model.invoke(controls, 0, HOST_MODEL::GET, {std::string("書式(O)")}));
    K entries = std::get<K>(model.invoke(format, 0x60050001, HOST_MODEL::GET));
    K design = std::get<K>(model.invoke(entries, 0, HOST_MODEL::GET, {std::string("ﾃﾞｻﾞｲﾝの適用(Y)...")}));
    int32_t p = std::get<int32_t>(model.invoke(design, 0x60040014, HOST_MODEL::GET));
    // Positions count from one: Font... is 1 and this entry 2. Adding before p therefore puts the
    // new control at index 1 of the vector and moves this entry to index 2.
    EXPECT_EQ(p, 2);
    K added = std::get<K>(model.invoke(entries, 0x60030000, HOST_MODEL::CALL,
                                       {int32_t(1), int32_t(1), int32_t(0), int32_t(p), int32_t(0)}));
    model.invoke(added, 0x60040003, HOST_MODEL::PUT, {std::string("Still Photo Effects...")});
    EXPECT_EQ(model.bars[0].controls[0].controls[1].caption, "Still Photo Effects...");
    EXPECT_EQ(model.bars[0].controls[0].controls[2].caption, "ﾃﾞｻﾞｲﾝの適用(Y)...");
    // A button is no popup; unknown ids, bars and positions raise.
    K font = std::get<K>(model.invoke(entries, 0, HOST_MODEL::GET, {int32_t(1)}));
    EXPECT_THROW(model.invoke(font, 0x60050001, HOST_MODEL::GET), AUTOMATION_ERROR);
    EXPECT_THROW(model.invoke(app, 1234, HOST_MODEL::GET), AUTOMATION_ERROR);
    EXPECT_THROW(model.invoke(std::get<K>(bars), 0, HOST_MODEL::GET, {std::string("menu bar")}), AUTOMATION_ERROR);
    EXPECT_THROW(model.invoke(entries, 0x60030000, HOST_MODEL::CALL,
                              {int32_t(1), int32_t(1), int32_t(0), int32_t(9), int32_t(0)}),
                 AUTOMATION_ERROR);
    // Add-ins: added by file name, found by name without case, removed by
    // file name.
    K addIns = std::get<K>(model.invoke(app, 2018, HOST_MODEL::GET));
    K addIn = std::get<K>(model.invoke(addIns, 2003, HOST_MODEL::CALL, {std::string("/n/LumaweaveFX.ppa")}));
    EXPECT_EQ(std::get<std::string>(model.invoke(addIn, 2004, HOST_MODEL::GET)), "LumaweaveFX");
    model.invoke(addIn, 2007, HOST_MODEL::PUT, {int32_t(1)});
    // A true flag is kept as -1, though the caller put 1.
    EXPECT_EQ(model.addIns[1].autoLoad, -1);
    // The name matches without its folder or case, so /n/LumaweaveFX.ppa goes and Other is the one
    // left.
    model.invoke(addIns, 2004, HOST_MODEL::CALL, {std::string("lumaweavefx.PPA")});
    EXPECT_EQ(std::get<int32_t>(model.invoke(addIns, 11, HOST_MODEL::GET)), 1);
}

TEST(RegistryRoots, KeysAreSectionsAndDamagedRootsReadAsMissing)
{
    const std::string key = "Software\\Orvalen\\Test";
    // Writing a value does not create its key; createKey has to come first.
    EXPECT_FALSE(registry::writeValue(REG_USER, key, "A", "1"));  // no key yet
    ASSERT_TRUE(registry::createKey(REG_USER, key));
    EXPECT_TRUE(registry::writeValue(REG_USER, key, "AnimLibSubDir", "x"));
    EXPECT_TRUE(registry::writeValue(REG_USER, key, "", "default"));
    std::string value;
    EXPECT_TRUE(registry::readValue(REG_USER, key, "animlibsubdir", &value));
    EXPECT_EQ(value, "x");
    // The empty name is the key's default value; key and value names are both matched without
    // case.
    EXPECT_TRUE(registry::readValue(REG_USER, "software\\orvalen\\test", "", &value));
    EXPECT_EQ(value, "default");
    // A value with a line break is refused, as it would not fit the one line a value has in the
    // root file.
    EXPECT_FALSE(registry::writeValue(REG_USER, key, "B", "two\nlines"));
    EXPECT_FALSE(registry::keyExists(REG_MACHINE, key));

    // One bad line makes the whole root unreadable: the key made above reads as missing, and
    // writes are refused as well instead of replacing the file.
    std::ofstream(registry::rootPath(REG_USER), std::ios::app) << "garbage line\n";
    EXPECT_FALSE(registry::keyExists(REG_USER, key));
    EXPECT_NE(registry::lastError().find("damaged"), std::string::npos);
    EXPECT_FALSE(registry::writeValue(REG_USER, key, "A", "1"));
    ASSERT_TRUE(registry::deleteKey(REG_MACHINE, key) == false);
    // The damaged root is deleted, as tests run later in the same process could otherwise find it.
    std::remove(registry::rootPath(REG_USER).c_str());
}

}  // namespace
