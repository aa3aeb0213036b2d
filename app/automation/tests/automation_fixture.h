// An engine in the test process (the application object with its
// templates, session and hidden main frame, no bus) and one automation
// object, called through its dispatch table as the bus adapter calls it.
#pragma once

#include "app/afx/afx_script.h"
#include "app/automation/interface.h"
#include "app/shell/main_frame.h"
#include "app/shell/tessaly_app.h"
#include "foundation/error_slots.h"
#include "platform/message_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

// A 24-bit bottom-up packed DIB of the colours (0xRRGGBB), rows top first.
std::string automationTestDib(int32_t w, int32_t h, const std::vector<uint32_t> &colors);
// An enhanced metafile of a frame of 10 x 10 reference pixels filled with
// one solid colour (0x00BBGGRR).
std::string automationTestEmf(uint32_t colorRef);

class AutomationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        AfxScriptEnable(true);
        app = std::make_unique<CTessalyApp>();
        ASSERT_TRUE(app->InitEngine());
        installMessageHost(&messages);
        automationEngine() = AUTOMATION_ENGINE_STATE{};
        object = std::make_unique<CInterface>();
    }
    void TearDown() override
    {
        object.reset();
        automationEngine() = AUTOMATION_ENGINE_STATE{};
        installMessageHost(nullptr);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, 0);
        resetErrorState();
    }

    // The arguments a member takes, all zero or empty.
    static AUTO_ARGS argsOf(const char *name)
    {
        const DISPATCH_ENTRY *entry = CInterface::FindMember(name);
        return AUTO_ARGS(entry != nullptr ? entry->args.size() : 0);
    }
    AUTO_VALUE call(const char *name, AUTO_ARGS &args)
    {
        const DISPATCH_ENTRY *entry = CInterface::FindMember(name);
        EXPECT_NE(entry, nullptr) << name;
        return object->Invoke(*entry, args);
    }
    AUTO_VALUE get(const char *name)
    {
        AUTO_ARGS none;
        return call(name, none);
    }
    void set(const char *name, AUTO_VALUE value)
    {
        AUTO_ARGS one{std::move(value)};
        call(name, one);
    }
    // Imports a picture of the DIB; answers the document path given back.
    std::string importDib(const std::string &dib, bool *ok = nullptr)
    {
        AUTO_ARGS args = argsOf("ImportImage");
        args[0].data.push_back({8, dib});
        AUTO_VALUE result = call("ImportImage", args);
        if (ok != nullptr)
            *ok = result.i != 0;
        return args[1].s;
    }
    std::size_t documentCount()
    {
        std::size_t count = 0;
        for (const auto &docTemplate : app->DocManager().Templates())
            count += docTemplate->Documents().size();
        return count;
    }
    std::string tempFolder() const { return ::testing::TempDir(); }

    std::unique_ptr<CTessalyApp> app;
    std::unique_ptr<CInterface> object;
    SCRIPTED_MESSAGE_HOST messages;
};
