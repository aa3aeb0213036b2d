/*
 * Checks that editing the host model through its file gives the same result as editing it in
 * memory. Each step picks a random call from the memory model's present state and holds it in one
 * std::function, which is run on the memory model and then inside file.edit. Both must raise or
 * neither, and a fresh model loaded from the file must format to the same text before the next
 * step.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "addin/host_model/host_model.h"
#include "foundation/tests/sanitized_share.h"
#include "platform/user_folders.h"

namespace {

// Random calls through the dispatch table, each made once on a model kept
// in memory and once as an edit of the file (read, change, replace): after
// every call the file must read back as the memory model.  Seed:
// ADDIN_RANDOM_SEED, default fixed.
TEST(HostModelRandom, TheFileKeepsWhatRandomEditsMade)
{
    uint32_t seed = 20261214;
    if (const char *given = std::getenv("ADDIN_RANDOM_SEED"))
        seed = static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
    SCOPED_TRACE("seed " + std::to_string(seed) + " (ADDIN_RANDOM_SEED)");
    std::mt19937 random(seed);
    const std::string path = userConfigFolder() + "random/host-model.ini";
    ASSERT_TRUE(createFolderPath(userConfigFolder() + "random/"));
    // An empty file starts as the same model as the memory one: no bars and no add-ins.
    FILE *empty = std::fopen(path.c_str(), "w");
    ASSERT_NE(empty, nullptr);
    std::fclose(empty);
    HOST_MODEL memory(""), file(path);
    const std::string words[] = {"Format", "書式(O)", "Still Photo Effects...", "a=b", "; not a comment", " x "};
    using K = HOST_OBJECT;
    auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };

    // Sanitized builds make a share of the calls.
    for (int step = 0; step < 400 / SANITIZED_SHARE; step++) {
        // One call, chosen on the memory model, replayed on the file.
        std::function<void(HOST_MODEL &)> call;
        int32_t bars = static_cast<int32_t>(memory.bars.size());
        int32_t kind = pick(6);
        // With no bar yet, a bar is added whatever the kind, since pick(bars) would then take a
        // remainder by zero.
        if (kind == 0 || bars == 0) {
            std::string name = words[pick(6)] + std::to_string(step);
            int32_t position = pick(5);
            call = [=](HOST_MODEL &m) {
                m.invoke(K{K::COMMAND_BARS, {}}, 0x60030002, HOST_MODEL::CALL,
                         {name, position, int32_t(0), int32_t(0)});
            };
        } else if (kind == 1) {
            int32_t bar = pick(bars);
            call = [=](HOST_MODEL &m) { m.invoke(K{K::COMMAND_BAR, {bar}}, 0x60040004, HOST_MODEL::CALL); };
        } else if (kind <= 3) {
            // A control somewhere down the popups of a bar.
            std::vector<int32_t> at{pick(bars)};
            const std::vector<HOST_CONTROL> *list = &memory.bars[static_cast<size_t>(at[0])].controls;
            while (!list->empty() && pick(2) == 0) {
                int32_t i = pick(static_cast<int32_t>(list->size()));
                if ((*list)[static_cast<size_t>(i)].type != HOST_CONTROL::POPUP)
                    break;
                // at becomes the path the call uses: {0, 2, 1} is bar 0, its control 2 and that
                // popup's control 1, counted from zero.
                at.push_back(i);
                list = &(*list)[static_cast<size_t>(i)].controls;
            }
            int32_t type = pick(2) == 0 ? 1 : 10;
            // Positions count from one, and one past the end is allowed: with two controls, 1 to 3
            // are drawn.
            int32_t before = 1 + pick(static_cast<int32_t>(list->size()) + 1);
            std::string caption = words[pick(6)];
            // The path is copied into the call, which resolves it on whichever model it gets; list
            // points into the memory model and serves only for choosing.
            call = [=](HOST_MODEL &m) {
                K added = std::get<K>(m.invoke(K{K::CONTROLS, at}, 0x60030000, HOST_MODEL::CALL,
                                               {type, int32_t(1), int32_t(0), before, int32_t(0)}));
                m.invoke(added, 0x60040003, HOST_MODEL::PUT, {caption});
                m.invoke(added, 0x60040000, HOST_MODEL::PUT, {true});
            };
        } else if (kind == 4) {
            std::string file = "/p/" + words[pick(6)] + ".ppa";
            call = [=](HOST_MODEL &m) {
                K addIn = std::get<K>(m.invoke(K{K::ADDINS, {}}, 2003, HOST_MODEL::CALL, {file}));
                m.invoke(addIn, 2007, HOST_MODEL::PUT, {int32_t(1)});
            };
        } else {
            int32_t bar = pick(bars);
            int32_t left = pick(2000) - 1000;
            call = [=](HOST_MODEL &m) { m.invoke(K{K::COMMAND_BAR, {bar}}, 0x6004000C, HOST_MODEL::PUT, {left}); };
        }
        bool memoryRaised = false, fileRaised = false;
        try {
            call(memory);
        } catch (const AUTOMATION_ERROR &) {
            memoryRaised = true;
        }
        std::string error;
        try {
            EXPECT_TRUE(file.edit([&](HOST_MODEL &m) { call(m); return true; }, &error)) << error;
        } catch (const AUTOMATION_ERROR &) {
            fileRaised = true;
        }
        ASSERT_EQ(memoryRaised, fileRaised) << "step " << step;
        HOST_MODEL reread(path);
        ASSERT_TRUE(reread.load(&error)) << "step " << step << ": " << error;
        // Compared after raised calls too, so a call that raises halfway must not leave the memory
        // model changed where the file is not.
        ASSERT_EQ(reread.format(), memory.format()) << "step " << step;
    }
}

}  // namespace
