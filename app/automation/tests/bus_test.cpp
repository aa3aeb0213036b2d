// The engine program on a private bus, driven as the add-in drives it:
// objects created by a client that owns them, members and properties
// called with gdbus, the engine's lifetime following its objects.
#include "app/automation/interface.h"
#include "app/automation/tests/automation_fixture.h"
#include "app/automation/tests/bus_world.h"

#include <set>

namespace {

// gdbus's text of bytes: [byte 0x01, 0x02, ...].
std::string gdbusBytes(const std::string &bytes)
{
    // The word "byte" before the first element gives the whole array its type; without it gdbus
    // would read the numbers as 32-bit integers.
    std::string text = "[byte ";
    char hex[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast to uint8_t comes first so that a byte above 0x7F is not sign-extended: 0xFF
        // prints as 0xff, not 0xffffffff.
        std::snprintf(hex, sizeof hex, "0x%02x", unsigned(uint8_t(bytes[i])));
        text += (i == 0 ? "" : ", ") + std::string(hex);
    }
    return text + "]";
}

// The search resumes one character after each match, so overlapping matches would count too. The
// tags counted here can't overlap.
std::size_t countOf(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Each test gets a bus, an engine and one object of its own. `owner` is declared after `world` and
// so is destroyed before it: the client leaves while its bus still runs.
class EngineOnTheBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready()) << "dbus-daemon did not start";
        ASSERT_TRUE(world.startEngine()) << busWorldRead(world.root + "engine-errors");
        // The sink holds the object for the whole test. A gdbus client is connected just for its
        // one call, so an object it owned would leave with it.
        owner = world.startSink("");
        ASSERT_NE(owner, nullptr);
        object = owner->readLine();
        // The sink prints the path of each object on a line and then "ready"; the lines have to be
        // read in that order. Comparing rfind at position 0 with 0 tests for a prefix.
        ASSERT_EQ(object.rfind("/org/lensworks/Engine/Interface/", 0), 0u) << object;
        ASSERT_EQ(owner->readLine(), "ready");
    }

    BUS_WORLD world;
    std::unique_ptr<BUS_CHILD> owner;
    std::string object;
};

TEST_F(EngineOnTheBus, IntrospectionListsTheTablesPropertiesAndMethodsByName)
{
    BUS_WORLD::RUN xml = world.run("gdbus introspect --session -x -d org.lensworks.Engine -o " + object);
    ASSERT_EQ(xml.status, 0) << xml.output;
    std::size_t begin = xml.output.find("<interface name=\"org.lensworks.Engine.Interface\">");
    ASSERT_NE(begin, std::string::npos) << xml.output;
    // Only the text of this interface is counted, since another interface on the same object would
    // add its own methods and properties.
    std::string own = xml.output.substr(begin, xml.output.find("</interface>", begin) - begin);
    EXPECT_EQ(countOf(own, "<property "), 18u);
    EXPECT_EQ(countOf(own, "<method "), 43u + 3u) << "the table's methods and Advise, Unadvise, Release";
    for (const DISPATCH_ENTRY &entry : CInterface::DispatchTable()) {
        // The closing quote is part of the search, so a name that merely begins like another can't
        // pass for it.
        std::string tag = std::string(entry.property ? "<property name=\"" : "<method name=\"") + entry.name + "\"";
        EXPECT_NE(own.find(tag), std::string::npos) << entry.name;
    }
    EXPECT_NE(own.find("<property name=\"AviOption\" type=\"(qv)\" access=\"readwrite\"/>"), std::string::npos);
    EXPECT_NE(own.find("<method name=\"ImportImage\"><arg type=\"a{say}\" direction=\"in\"/>"
                       "<arg type=\"s\" direction=\"in\"/><arg type=\"b\" direction=\"out\"/>"
                       "<arg type=\"s\" direction=\"out\"/></method>"),
              std::string::npos)
        << "a by-reference argument goes in and comes out after the result";
}

TEST_F(EngineOnTheBus, PropertiesAreReadAndWrittenAsTheTableSays)
{
    EXPECT_EQ(world.setProperty(object, "LoopPause", "<2.9>").status, 0);
    // The fraction is dropped, not rounded: 2.9 reads back as 2.0.
    EXPECT_EQ(world.getProperty(object, "LoopPause").output, "(<2.0>,)\n");
    // Writing an empty folder does not leave it empty; a default path ending in "lensworks/Export
    // Image/" is read back.
    EXPECT_EQ(world.setProperty(object, "ExportDir", "<''>").status, 0);
    EXPECT_NE(world.getProperty(object, "ExportDir").output.find("lensworks/Export Image/'>"), std::string::npos)
        << world.getProperty(object, "ExportDir").output;
    std::string appDir = world.getProperty(object, "AppDir").output;
    // A write to AppDir succeeds on the bus but changes nothing, so the value read before must
    // come back.
    EXPECT_EQ(world.setProperty(object, "AppDir", "<'/elsewhere/'>").status, 0);
    EXPECT_EQ(world.getProperty(object, "AppDir").output, appDir);
    std::string avi = world.getProperty(object, "AviOption").output;
    // 8192 is VT_ARRAY, here with one dimension of 64 bytes from index 0. Writing a well-formed
    // array of 1 byte also reports success and leaves the old value.
    EXPECT_NE(avi.find("(uint16 8192, <([(64, 0)], [byte 0x40"), std::string::npos) << avi;
    EXPECT_EQ(world.setProperty(object, "AviOption", "<(@q 8192, <([(1, 0)], [byte 0x01])>)>").status, 0);
    EXPECT_EQ(world.getProperty(object, "AviOption").output, avi);
    EXPECT_EQ(world.setProperty(object, "HostBgColor", "<255>").status, 0);
    EXPECT_EQ(world.getProperty(object, "HostBgColor").output, "(<255>,)\n");
    EXPECT_EQ(world.setProperty(object, "UseBackgroundFlag", "<true>").status, 0);
    EXPECT_EQ(world.getProperty(object, "UseBackgroundFlag").output, "(<true>,)\n");
    // A value of the wrong type fails the call itself, unlike the ignored writes above.
    BUS_WORLD::RUN wrong = world.setProperty(object, "LoopPause", "<'long'>");
    EXPECT_NE(wrong.status, 0);
    EXPECT_NE(wrong.output.find("InvalidArgs"), std::string::npos) << wrong.output;
    BUS_WORLD::RUN unknown = world.getProperty(object, "NoSuchThing");
    EXPECT_NE(unknown.output.find("UnknownProperty"), std::string::npos) << unknown.output;
}

TEST_F(EngineOnTheBus, VisibleShowsAndHidesTheMainWindow)
{
    EXPECT_EQ(world.getProperty(object, "Visible").output, "(<false>,)\n");
    EXPECT_EQ(world.setProperty(object, "Visible", "<true>").status, 0);
    EXPECT_EQ(world.getProperty(object, "Visible").output, "(<true>,)\n");
    EXPECT_EQ(world.setProperty(object, "Visible", "<false>").status, 0);
    EXPECT_EQ(world.getProperty(object, "Visible").output, "(<false>,)\n");
}

TEST_F(EngineOnTheBus, PicturesAreImportedMeasuredFetchedSavedAndClosedByPath)
{
    // The reply holds the member's result first and then the path, a by-reference argument that
    // comes back as it was sent.
    BUS_WORLD::RUN none = world.call(object, "ImportImage", "'@a{say} {}' ''");
    EXPECT_EQ(none.output, "(false, '')\n") << "an empty data object and an empty clipboard";
    // Format 14 reaches the engine as a metafile and ends in a bus error, where the empty data
    // object above just answered false.
    BUS_WORLD::RUN emf = world.call(object, "ImportImage", "\"{'14': " + gdbusBytes(automationTestEmf(0xFF0000)) + "}\" ''");
    EXPECT_NE(emf.status, 0) << emf.output;
    EXPECT_NE(emf.output.find("org.freedesktop.DBus.Error.Failed"), std::string::npos) << emf.output;
    BUS_WORLD::RUN thumbnail = world.call(object, "FetchImageThumbnail", "10 10 7 '(@q 3, <5>)'");
    EXPECT_EQ(thumbnail.output, "(true, 7, (uint16 3, <5>))\n") << "no picture: the outputs come back untouched";

    const std::vector<uint32_t> colors = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    BUS_WORLD::RUN imported =
        world.call(object, "ImportImage", "\"{'8': " + gdbusBytes(automationTestDib(2, 3, colors)) + "}\" ''");
    ASSERT_EQ(imported.output.rfind("(true, '/", 0), 0u) << imported.output;
    // Cuts the path out of the reply: 8 characters for "(true, '" in front and 3 for the closing
    // quote, bracket and line end.
    std::string path = imported.output.substr(8, imported.output.size() - 8 - 3);
    // An empty path means the current document, here the picture just imported, so both calls give
    // the same size.
    EXPECT_EQ(world.call(object, "GetDocSize", "'' 0 0").output, "(true, 2, 3)\n");
    EXPECT_EQ(world.call(object, "GetDocSize", "'" + path + "' 0 0").output, "(true, 2, 3)\n");
    // A row is 2 x 3 = 6 bytes padded to 8, and there are 3 rows. The top row is red and green, in
    // blue, green, red order: 00 00 ff, 00 ff 00, then two bytes of padding.
    thumbnail = world.call(object, "FetchImageThumbnail", "2 3 3 '(@q 0, <0>)'");
    EXPECT_EQ(thumbnail.output.rfind("(true, 3, (uint16 8192, <([(3, 0), (8, 0)], [byte 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, "
                                     "0x00, 0x00,",
                                     0),
              0u)
        << thumbnail.output;
    // A client's array is checked before use, also one that is only
    // replaced.
    BUS_WORLD::RUN damaged = world.call(object, "FetchImageThumbnail", "2 3 3 '(@q 8192, <([(2, 0)], [byte 0x01])>)'");
    EXPECT_NE(damaged.output.find("InvalidArgs"), std::string::npos) << damaged.output;

    // The extension is in capitals to show that its case doesn't matter; FF D8 are the bytes a
    // JPEG file starts with.
    const std::string jpeg = world.root + "saved.JPG";
    EXPECT_EQ(world.call(object, "SaveDocumentAs", "'' '" + jpeg + "' 256").output, "(true,)\n");
    EXPECT_EQ(busWorldRead(jpeg).substr(0, 2), "\xFF\xD8");

    // Document paths are compared with regard to case. The capital form closes nothing, so the
    // picture is still there for the exact path.
    std::string shouted = path;
    for (char &c : shouted)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(world.call(object, "CloseDoc", "'" + shouted + "'").output, "(false,)\n");
    EXPECT_EQ(world.call(object, "CloseDoc", "'" + path + "'").output, "(true,)\n");
    EXPECT_EQ(world.call(object, "GetDocSize", "'' 0 0").output, "(false, 0, 0)\n");
}

TEST_F(EngineOnTheBus, RecentImagesAndSlotsAnswerWithinTheirTen)
{
    // Slot 2 is left empty. The count then is 2, not 3: it covers the entries before the gap, and
    // the second number is the count of slots.
    for (const char *index : {"0", "1", "3"})
        EXPECT_EQ(world.call(object, "SetRecentImagePath", std::string(index) + " /pictures/a.png").output, "(true,)\n");
    EXPECT_EQ(world.call(object, "GetNumberOfRecentImages", "0").output, "(int16 2, int16 10)\n");
    // The slots run from 0 to 9, so 10 is the first index refused.
    EXPECT_EQ(world.call(object, "SetRecentImagePath", "10 /pictures/a.png").output, "(false,)\n");
    // The "--" ends the options of gdbus, which would otherwise take -1 for one.
    EXPECT_EQ(world.call(object, "GetSrcFileName", "-- -1 ''").output, "(false, '')\n");
}

TEST_F(EngineOnTheBus, AnUnknownProgrammaticIdentifierMakesNoObject)
{
    BUS_WORLD::RUN made = world.run("gdbus call --session -d org.lensworks.Engine -o /org/lensworks/Engine -m "
                                    "org.lensworks.Engine.Shell.CreateObject Other.Thing");
    EXPECT_NE(made.status, 0);
    EXPECT_NE(made.output.find("UnknownProgId"), std::string::npos) << made.output;
}

TEST_F(EngineOnTheBus, TheEngineEndsWhenTheLastOwnerLeavesWhileHidden)
{
    // The sink ends when its input closes, and its object goes with it. The wait returns as soon
    // as the engine has ended; 10 seconds is only the limit.
    owner->finish();
    EXPECT_TRUE(world.engineEnds(10000));
}

TEST_F(EngineOnTheBus, AShownEngineOutlivesItsLastObject)
{
    ASSERT_EQ(world.setProperty(object, "Visible", "<true>").status, 0);
    owner->finish();
    // Here the full 1.5 seconds pass, because the engine has to be still running at their end.
    EXPECT_FALSE(world.engineEnds(1500));
    BUS_WORLD::RUN gone = world.getProperty(object, "Visible");
    EXPECT_NE(gone.output.find("UnknownObject"), std::string::npos) << "the object left with its owner";
}

TEST_F(EngineOnTheBus, ReleaseDeletesOneObjectAndTheLastEndsTheEngine)
{
    // With the fixture's own object the engine now holds three, from two clients.
    auto second = world.startSink("--objects 2");
    std::string first = second->readLine(), other = second->readLine();
    ASSERT_EQ(second->readLine(), "ready");
    second->send("release 1");
    // Waiting for the answer makes sure the release is done before the object is looked up;
    // otherwise the lookup could come first.
    ASSERT_EQ(second->readLine(), "released");
    EXPECT_NE(world.getProperty(first, "Visible").output.find("UnknownObject"), std::string::npos);
    EXPECT_EQ(world.getProperty(other, "Visible").output, "(<false>,)\n");
    owner->finish();
    EXPECT_FALSE(world.engineEnds(500)) << "the second client still holds an object";
    // The second client stays connected after this. The engine ends because no object is left, not
    // because its clients have gone.
    second->send("release 2");
    ASSERT_EQ(second->readLine(), "released");
    EXPECT_TRUE(world.engineEnds(10000));
}

} // namespace
