// The library pages' Replace Text in the program: the texts a library
// brings in are shown in the text dialogs' list window; OK with an edit
// writes the replacement into every record of its group, Cancel leaves
// them and tells the page to bring nothing in.
#include "app/afx/afx_script.h"
#include "app/libraries/library_frame.h"
#include "app/panels/tests/modal_steps.h"
#include "app/panels/text_dialogs/replace_text_list_window.h"
#include "app/shell/tests/shell_fixture.h"
#include "text/textinfo_list.h"

#include <memory>
#include <string>

namespace {

std::unique_ptr<TEXTINFO_LIST> libraryTexts()
{
    auto list = std::make_unique<TEXTINFO_LIST>();
    for (int i = 0; i < 2; ++i)
        list->addATextInfo(5, "DejaVu Sans", 0, 24, 0, 1, 0, 0, 0, 1, 0, 0, "Title");
    return list;
}

using LibraryTexts = ShellFixture;

TEST_F(LibraryTexts, TheLibraryPagesReplaceTextThroughTheTextDialogsListWindow)
{
    LIBRARY_TEXT_REPLACER *replacer = LIBRARY_TEXT_REPLACER::installed();
    ASSERT_NE(replacer, nullptr);
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        auto list = libraryTexts();
        AfxScriptAnswer("window", "show");
        panels_test::whenShown<CReplaceTextListWindow>([ok](CReplaceTextListWindow &window) {
            panels_test::retype(&window, IDC_REPLACE_ONE_LINE, "Headline");
            panels_test::click(&window, ok ? IDOK : IDCANCEL);
        });
        BOOL replaced = !ok;
        EXPECT_EQ(replacer->replaceTexts(list.get(), &replaced), ok ? IDOK : IDCANCEL);
        EXPECT_EQ(replaced != FALSE, ok);
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(std::string(list->viewRecord(i)->viewText()), ok ? "Headline" : "Title") << i;
    }
}

} // namespace
