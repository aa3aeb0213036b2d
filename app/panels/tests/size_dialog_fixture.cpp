#include "app/panels/tests/size_dialog_fixture.h"

#include "app/panels/size/file_new_dlg.h"
#include "platform/settings_file.h"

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

void SizeDialogFixture::putClipboardImage(int32_t width, int32_t height)
{
    std::vector<uint8_t> header(40, 0);
    const auto put = [&](std::size_t at, int32_t value) {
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

void spin(const CWnd *dialog, UINT id, int direction)
{
    QWidget *widget = itemOf(dialog, id);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      QPoint(widget->width() / 2, direction > 0 ? widget->height() / 4 : widget->height() * 3 / 4));
    process();
}

} // namespace panels_test
