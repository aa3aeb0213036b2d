// An engine with a picture made through File New and keyframes taken of
// it: each keyframe a lens more, its in-between count set in the picture
// and the Keyframes window's rows reloaded from it.
#pragma once

#include "app/controls/pix_store_bitmap.h"
#include "app/shell/shell_keyframes.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/pers_linked_list.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"

#include <string>
#include <vector>

class KeyframesFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        newPictureThroughTheDialog(*app);
        SESSION::current()->viewCurrentBred(&editor);
        ASSERT_NE(editor, nullptr);
        picture = editor->viewPicture();
        ASSERT_NE(keyframes(), nullptr);
    }
    CShellKeyframes *keyframes() { return CShellKeyframes::current(); }
    CEffectKeyframeDialog *window() { return keyframes()->KeyframesWindow(); }

    // A lens over the box, then a snapshot of that name with the count.
    void addKeyframe(const std::string &name, int32_t count, int32_t at)
    {
        auto *outline = new RECTANGLE(RECTANGLE::newArgs());
        outline->setCorners(FLOAT_POINT(float(at), float(at)), FLOAT_POINT(float(at + 10), float(at + 10)));
        auto *region = new REGION(outline, REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        picture->commit();
        picture->snapshot(name.c_str());
        picture->setVersionValue(name.c_str(), count);
        picture->commit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void addKeyframes(const std::vector<int32_t> &counts)
    {
        for (size_t i = 0; i < counts.size(); ++i)
            addKeyframe("K" + std::to_string(i), counts[i], int32_t(4 + 6 * i));
        keyframes()->ReloadKeyframes(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // The rows' names and counts as the window holds them.
    std::vector<std::string> rowNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < window()->GetKeyframeCount(); ++i)
            names.push_back(window()->GetKeyframe(i)->GetName());
        return names;
    }
    // The frame of the picture's document window.
    CFrameWnd *editorFrame()
    {
        for (const auto &docTemplate : app->DocManager().Templates())
            for (CDocument *doc : docTemplate->Documents())
                for (CView *view : doc->Views())
                    return view->GetParentFrame();
        return nullptr;
    }
    int32_t listLength(PERS_LINKED_LIST *list) { return list != nullptr ? list->viewCount() : -1; }

    BRED *editor = nullptr;
    PICTURE *picture = nullptr;
};
