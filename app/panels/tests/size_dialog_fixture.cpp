/*
 * Gives each size dialog test a known starting state and turns what a dialog did into plain values
 * to compare. SetUp clears stored settings, then installs the fixture's own clipboard and document
 * link, and TearDown detaches them while they still exist. During a test the link passes each
 * operation to recordOf, which copies its numbers at once, so the record stays valid whatever
 * happens to the operation afterwards.
 */
#include "app/panels/tests/size_dialog_fixture.h"

#include "app/panels/size/file_new_dlg.h"
#include "foundation/float_bbox.h"
#include "platform/settings_file.h"
#include "transforms/move_op.h"
#include "transforms/picture_ops.h"
#include "transforms/rotate_op.h"
#include "transforms/scale_op.h"
#include "transforms/shear_flip_ops.h"
#include "transforms/size_ops.h"

#include <cstdio>

namespace panels_test {

void SizeDialogFixture::SetUp()
{
    std::remove(SETTINGS_FILE::defaultPath().c_str());
    CFileNewDlg::ForgetSettings();
    AfxScriptEnable(true);
    AfxScriptReset();
    installClipboard(&clipboard);
    installSizeDocumentLink(&link);
}

void SizeDialogFixture::TearDown()
{
    // Both installed pointers lead to members of this fixture, which is destroyed after TearDown,
    // so they are cleared here.
    installSizeDocumentLink(nullptr);
    installClipboard(nullptr);
    AfxScriptReset();
    std::remove(SETTINGS_FILE::defaultPath().c_str());
}

void SizeDialogFixture::setUnitPreference(int unit) { writeSetting("Apps", "Unit", std::to_string(unit).c_str()); }

std::string SizeDialogFixture::setting(const char *section, const char *name)
{
    return SETTINGS_FILE(SETTINGS_FILE::defaultPath()).readString(section, name, "<none>");
}

void SizeDialogFixture::writeSetting(const char *section, const char *name, const char *value)
{
    SETTINGS_FILE file(SETTINGS_FILE::defaultPath());
    file.writeString(section, name, value);
    file.save();
}

// Lays out a BITMAPINFOHEADER by hand: its own size of 40 bytes, width, height, one plane and 24
// bits a pixel. No pixels follow it.
void SizeDialogFixture::putClipboardImage(int32_t width, int32_t height)
{
    std::vector<uint8_t> header(40, 0);
    const auto put = [&](std::size_t at, int32_t value) {
        // Lowest byte first: 300 (0x12C) is stored as 2C 01 00 00. The cast to unsigned keeps the
        // shift well defined for a negative value.
        for (int i = 0; i < 4; ++i)
            header[at + std::size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
    };
    put(0, 40);
    put(4, width);
    put(8, height);
    header[12] = 1;
    header[14] = 24;
    clipboard.putForeign({{CLIPBOARD_IMAGE, header}});
}

RECORDED_OP recordOf(BRED_OP *op, const char *title)
{
    constexpr float DEGREES = float(180.0 / 3.141592653589793);
    RECORDED_OP r;
    r.title = title != nullptr ? title : "";
    // A null op fails each cast and is recorded as "other".
    if (auto *rotate = dynamic_cast<ROTATE_OP *>(op); rotate != nullptr) {
        r.kind = "rotate";
        r.a = rotate->viewAngle() * DEGREES;
    } else if (auto *flip = dynamic_cast<FLIP_OP *>(op); flip != nullptr) {
        r.kind = "flip";
        r.a = flip->viewFlipAngle() * DEGREES;
    } else if (auto *shear = dynamic_cast<SHEAR_OP *>(op); shear != nullptr) {
        r.kind = "shear";
        r.a = shear->viewXFactor();
        r.b = shear->viewYFactor();
    } else if (auto *scale = dynamic_cast<SCALE_OP *>(op); scale != nullptr) {
        // The flag tells which pair a and b hold: the target size when it is set, otherwise the
        // factors.
        r.flag = scale->isTargetSizeMode() != 0;
        r.kind = r.flag ? "scale to" : "scale by";
        r.a = r.flag ? float(scale->viewTargetWidth()) : scale->viewXFactor();
        r.b = r.flag ? float(scale->viewTargetHeight()) : scale->viewYFactor();
    } else if (auto *move = dynamic_cast<MOVE_OP *>(op); move != nullptr) {
        r.flag = move->isDisplacementGiven() != 0;
        r.kind = r.flag ? "move by" : "move to";
        r.a = move->viewStep().x;
        r.b = move->viewStep().y;
    } else if (auto *size = dynamic_cast<SIZE_OP *>(op); size != nullptr) {
        r.kind = dynamic_cast<EXPAND_OP *>(op) != nullptr ? "expand" : "contract";
        r.a = float(size->viewAmount());
    } else if (auto *turn = dynamic_cast<ROTATE_PIC_OP *>(op); turn != nullptr) {
        r.kind = "rotate picture";
        r.a = float(turn->viewAngle());
    } else {
        r.kind = "other";
    }
    return r;
}

bool TEST_SIZE_LINK::SelectionBox(FLOAT_BBOX *box)
{
    // With the default {0, 0, -1, -1}, -1 < 0 means no selection and box is left untouched. Right
    // equal to left still counts as a box.
    if (selection[2] < selection[0])
        return false;
    *box = FLOAT_BBOX(selection[1], selection[0], selection[2], selection[3]);
    return true;
}

void spin(const CWnd *dialog, UINT id, int direction)
{
    QWidget *widget = itemOf(dialog, id);
    // The height of the click picks the arrow: on a widget 20 high, y = 5 is up and y = 15 is
    // down. A direction of 0 counts as down.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      QPoint(widget->width() / 2, direction > 0 ? widget->height() / 4 : widget->height() * 3 / 4));
    process();
}

} // namespace panels_test
