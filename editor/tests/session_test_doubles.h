// Doubles for the session's tests: picture ops that answer from fields and
// record what the session asked, a picture that tells when it goes, and a
// change receiver that writes to a shared log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/session.h"
#include "editor/session_picture_ops.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/picture/picture.h"

// Lets a session test set the answers it gets from picture operations and read back what was
// asked. Questions are answered from public fields the test fills in beforehand; requests that act
// add a line to a log, and failures are raised through the error slots after that line, so a
// failed request is still seen. A receiver can be given the same log, which puts its notes and the
// operations in one order.
class RECORDING_PICTURE_OPS : public SESSION_PICTURE_OPS {
public:
    // Keep one alive at a time: the destructor installs null whatever is current, so the first of
    // two to go would leave the session without its double.
    RECORDING_PICTURE_OPS() { install(this); }
    ~RECORDING_PICTURE_OPS() override { install(nullptr); }

    int32_t viewSaveBytes(PICTURE *) override { return saveBytes; }
    bool viewOpenVersionName(PICTURE *, std::string *name) override
    {
        *name = versionName;
        // An empty versionName means there is no open version; the name is written out either way.
        return !versionName.empty();
    }
    void switchToVersion(PICTURE *, int32_t version) override { log.push_back("version " + std::to_string(version)); }
    bool isUpdateSuspended(PICTURE *) override { return suspended; }
    void resumeUpdate(PICTURE *, const char *label) override { log.push_back(std::string("resume ") + label); }
    void storeVersion(PICTURE *, int32_t version) override
    {
        log.push_back("store " + std::to_string(version));
        if (failStore)
            reportError(-1200, "The version could not be stored", "PICTURE::storeVersion( )");
    }
    void clearSelection(PICTURE *) override { log.push_back("clear selection"); }
    void redrawSelection(PICTURE *) override { log.push_back("redraw selection"); }
    void updateSelectionDisplay(PICTURE *) override { log.push_back("selection display"); }
    void eraseSelectionOutlines(PICTURE *) override { log.push_back("erase outlines"); }
    void refreshTextGraphics(PICTURE *) override
    {
        log.push_back("text graphics");
        if (failTextGraphics)
            reportError(-8, "the text could not be laid out", "PICTURE::refreshTextGraphics( )");
    }
    void clearPendingReplays(PICTURE *) override { log.push_back("drop replays"); }
    // Compares addresses only and never looks into the picture, so a test may ask about one
    // already deleted.
    bool isOpen(PICTURE *picture) override
    {
        for (PICTURE *open : openPictures)
            if (open == picture)
                return true;
        return false;
    }
    bool isMaskScene(PICTURE *picture) override { return picture == maskScene; }
    // Drops the picture from openPictures, so isOpen( ) answers false afterwards; the picture
    // itself is not deleted. forceClose( ) only logs and leaves the list alone.
    void close(PICTURE *picture, Boolean) override
    {
        log.push_back("close");
        std::erase(openPictures, picture);
    }
    void forceClose(PICTURE *) override { log.push_back("force close"); }
    PICTURE *takeMaskSceneBase(PICTURE *picture) override { return picture == maskScene ? maskBase : nullptr; }

    int32_t saveBytes = 0;
    std::string versionName;
    bool suspended = false;
    bool failStore = false;
    bool failTextGraphics = false;
    std::vector<PICTURE *> openPictures;
    PICTURE *maskScene = nullptr;
    PICTURE *maskBase = nullptr;
    std::vector<std::string> log;
};

// A picture over a path that never becomes a file, which sets a flag when
// it is deleted.
class NOTED_PICTURE : public PICTURE {
public:
    NOTED_PICTURE(const TY_PATH &path, bool *gone) : PICTURE(&path), gone(gone) {}
    ~NOTED_PICTURE() override
    {
        // Set as destruction begins, before the base class cleans up. The flag must outlive the
        // picture; null means nobody is watching.
        if (gone != nullptr)
            *gone = true;
    }

private:
    bool *gone;
};

class LOGGING_RECEIVER : public SESSION_CHANGE_RECEIVER {
public:
    LOGGING_RECEIVER(const char *name, std::vector<std::string> *log) : name(name), log(log) {}
    bool isPresent() override { return present; }
    void noteChange(int32_t code) override
    {
        // Unpacks the code into its four bytes, highest first: 0x41424344 is logged as "ABCD"
        // after the name. The fifth byte ends the string.
        char text[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
        log->push_back(name + " " + text);
        if (fails)
            reportError(-7, "the panel failed", "LOGGING_RECEIVER::noteChange( )");
    }
    std::string name;
    std::vector<std::string> *log;
    bool present = true;
    bool fails = false;
};
