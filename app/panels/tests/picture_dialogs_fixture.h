// What the tests of the dialogs on the session's pictures share: a session
// over a fresh folder, pictures of a size, pixel type and colour made in
// its picture folder, and an application host that records the document
// windows opened.
#pragma once

#include "app/panels/tests/modal_steps.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "kernels/otype.h"

#include <memory>
#include <string>
#include <vector>

class PICTURE;

namespace panels_test {

class RECORDING_DOCUMENT : public SESSION_DOCUMENT {
public:
    PICTURE *viewPicture() override { return picture; }
    void attachPicture(PICTURE *given) override { picture = given; }
    PICTURE *picture = nullptr;
};

class RECORDING_APP_HOST : public SESSION_APP_HOST {
public:
    SESSION_DOCUMENT *openDocumentWindow(const char *path) override
    {
        paths.emplace_back(path != nullptr ? path : "");
        documents.push_back(std::make_unique<RECORDING_DOCUMENT>());
        return documents.back().get();
    }
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<RECORDING_DOCUMENT>> documents;
};

class PictureDialogFixture : public SessionFoldersTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A committed picture of the size, type and one colour, closed, in the
    // session's picture folder under the name.
    PICTURE *makePicture(const char *name, uint32_t width, uint32_t height, Otype type, uint8_t red, uint8_t green,
                         uint8_t blue);
    static std::string pathOf(PICTURE *picture);
    // The picture's store size.
    static std::pair<uint32_t, uint32_t> sizeOf(PICTURE *picture);
    // The next file dialog chooses the path (empty: it is cancelled).
    static void nextFile(const std::string &path);

    std::unique_ptr<SESSION> session;
    RECORDING_APP_HOST appHost;
    MODAL_WATCHDOG watchdog;
};

// Once the dialog under test shows: the windows it opens are answered
// unseen by the hook.
inline void takeWindowAnswer()
{
    std::string unused;
    AfxScriptTakeAnswer("window", &unused);
}

inline bool isEnabledItem(const CWnd *dialog, UINT id) { return itemOf(dialog, id)->isEnabled(); }
inline bool isShownItem(const CWnd *dialog, UINT id) { return !itemOf(dialog, id)->isHidden(); }

} // namespace panels_test
