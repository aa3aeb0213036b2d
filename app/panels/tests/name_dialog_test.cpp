// The Name dialog on its real edit and buttons: the length and emptiness
// checks come before any library is asked, a refusal keeps the dialog
// open, and the caption follows the kind.
#include "app/panels/dialogs/name_dialog.h"
#include "app/panels/tests/size_dialog_fixture.h"

namespace panels_test {
namespace {

// Plays both parts the dialog can ask, the library target and the list that owns a name, and
// writes each request into one list. The number or the word "owner" in front tells which part was
// asked, and the order of the requests is kept. One flag makes either part refuse, though their
// answers run opposite ways: CreateNamed gives FALSE for a refusal, RefuseName gives TRUE.
class RECORDING_NAME_TARGET : public NAME_DIALOG_TARGET, public CNameOwnerList {
public:
    BOOL CreateNamed(int kind, const std::string &name) override
    {
        made.push_back(std::to_string(kind) + " " + name);
        return refuse ? FALSE : TRUE;
    }
    BOOL RefuseName(const std::string &name) override
    {
        made.push_back("owner " + name);
        return refuse ? TRUE : FALSE;
    }
    std::vector<std::string> made;
    bool refuse = false;
};

// Tells whether OK ended the dialog.
class OPEN_NAME_DIALOG : public CNameDialog {
public:
    using CNameDialog::CNameDialog;
    bool Ended() const { return m_bEnded; }
};

class NameDialog : public SizeDialogFixture {
protected:
    void SetUp() override
    {
        SizeDialogFixture::SetUp();
        installNameDialogTarget(&target);
    }
    void TearDown() override
    {
        // The target is a member of this fixture, so the installed pointer has to go before the
        // object does.
        installNameDialogTarget(nullptr);
        SizeDialogFixture::TearDown();
    }
    RECORDING_NAME_TARGET target;
};

TEST_F(NameDialog, ChecksTheNameThenActsByKind)
{
    // 62 is the longest name that passes: the first row sends it, and the second, with one more
    // character, is refused.
    const std::string longest(62, 'n');
    const struct {
        const char *what;
        int kind;
        std::string typed;
        bool refuse;
        bool staysOpen;
        const char *message;  // null: none
        std::vector<std::string> made;
    } cases[] = {
        {"62 characters", 3, longest, false, false, nullptr, {}},
        {"63 characters", 0, longest + "x", false, true, "connot be longer than 64", {}},
        {"empty, before any library", 0, "", false, true, "connot be left empty", {}},
        {"empty for the owner", 5, "", false, true, "connot be left empty", {}},
        {"a texture library", 0, "Stones", false, false, nullptr, {"0 Stones"}},
        {"a texture, refused", 1, "Sand", true, true, nullptr, {"1 Sand"}},
        {"a mask library", 2, "Masks", false, false, nullptr, {"2 Masks"}},
        {"a pattern library makes nothing", 3, "Dots", false, false, nullptr, {}},
        {"a texture name makes nothing", 4, "Grain", false, false, nullptr, {}},
        {"the owner takes it", 5, "Fresh", false, false, nullptr, {"owner Fresh"}},
        {"the owner refuses", 5, "Taken", true, true, nullptr, {"owner Taken"}},
        {"another kind", 9, "Any", false, false, nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AfxScriptReset();
        target.made.clear();
        target.refuse = c.refuse;
        OPEN_NAME_DIALOG dialog(c.kind, &target, nullptr);
        bool stayed = false;
        whenShown<OPEN_NAME_DIALOG>([&](OPEN_NAME_DIALOG &d) {
            // The answer is lined up before OK is clicked, since a message box would open inside
            // that click and hold it up.
            answerNextMessage();
            retype(&d, IDC_NAME_TEXT, c.typed.c_str());
            click(&d, IDOK);
            // Read while the dialog is still up: a refused name leaves it open, and the Cancel
            // below then lets DoModal return.
            stayed = !d.Ended();
            if (stayed)
                click(&d, IDCANCEL);
        });
        const INT_PTR result = dialog.DoModal();
        EXPECT_EQ(stayed, c.staysOpen);
        EXPECT_EQ(result, c.staysOpen ? IDCANCEL : IDOK);
        EXPECT_EQ(target.made, c.made);
        // Both messages share these words, so a row without a message shows that neither appeared;
        // the refused "Sand" stays open and still counts 0.
        EXPECT_EQ(messagesSaying("connot be"), c.message != nullptr ? 1 : 0);
        if (c.message != nullptr) {
            EXPECT_EQ(messagesSaying(c.message), 1);
        }
        // Cancel leaves the name as typed.
        EXPECT_EQ(dialog.m_name, c.typed);
    }
}

TEST_F(NameDialog, CaptionFollowsTheKind)
{
    // Both 5, the owner's kind, and -1, which no row of the test above uses, get the plain
    // caption.
    const struct {
        int kind;
        const char *caption;
    } cases[] = {{0, "New Texture Library"}, {1, "Add Texture"}, {2, "New Mask Library"},
                 {3, "New Pattern Library"}, {4, "Texture"},     {5, "Name"},
                 {-1, "Name"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        CNameDialog dialog(c.kind, nullptr, nullptr);
        whenShown<CNameDialog>([&](CNameDialog &d) {
            EXPECT_EQ(d.GetWindowText(), c.caption);
            click(&d, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

} // namespace
} // namespace panels_test
