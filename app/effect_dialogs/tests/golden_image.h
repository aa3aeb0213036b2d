// Drawings against golden images: tiles laid side by side on white and
// compared pixel by pixel with a PNG under tests/golden/.
// LW_UPDATE_GOLDEN=1 writes the image anew.
#pragma once

#include "app/afx/afx_wnd.h"
#include "app/panels/tests/modal_steps.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace effect_dialogs_test {

// Turns windows into images, joins them into one strip and checks that strip against a stored
// picture. grabOf makes a tile from a window, or a null image when the window has no widget, and
// expectGolden takes the tiles in order. Both sides are brought to the same 32-bit format without
// alpha, so pixel values can be compared directly.
inline QImage grabOf(const CWnd *window)
{
    QWidget *widget = panels_test::widgetOf(window);
    if (widget == nullptr)
        return {};
    panels_test::process();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The folder comes from the path this header was compiled under, so the images are looked up in
// the source tree beside it.
inline std::string goldenImagePath(const char *name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/golden/" + name;
}

inline void expectGolden(const std::vector<QImage> &tiles, const char *name)
{
    // A tile takes its width plus a gap of 4, the last one too: widths 10 and 20 give 38.
    int width = 0, height = 0;
    for (const QImage &tile : tiles) {
        width += tile.width() + 4;
        height = std::max(height, tile.height());
    }
    QImage drawn(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        // The painter is confined to this block because it must be finished before the image is
        // saved.
        QPainter painter(&drawn);
        int x = 0;
        for (const QImage &tile : tiles) {
            painter.drawImage(x, 0, tile);
            x += tile.width() + 4;
        }
    }
    const std::string path = goldenImagePath(name);
    if (const char *update = std::getenv("LW_UPDATE_GOLDEN"); update != nullptr && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(drawn.save(QString::fromStdString(path), "PNG"));
    }
    // A freshly written image is read back and compared as well.
    QImage golden(QString::fromStdString(path));
    ASSERT_FALSE(golden.isNull()) << path;
    golden = golden.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), golden.size());
    // The count is raised after its test for 0, so first keeps the topmost mismatch.
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != golden.pixel(x, y) && differing++ == 0)
                first = {x, y};
    EXPECT_EQ(differing, 0) << "first at " << first.x() << ", " << first.y();
}

} // namespace effect_dialogs_test
