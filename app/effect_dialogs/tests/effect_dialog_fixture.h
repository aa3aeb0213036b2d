// The effect dialogs under test: an application with a main frame and a
// separate window standing for the view, a session, and a picture modelled
// by a recording host: each performance stands until undone, so a test
// sees exactly which results the picture holds.  Modal dialogs are driven
// through their real widgets once they show.
#pragma once

#include "app/afx/afx_script.h"
#include "app/afx/afx_wnd.h"
#include "app/effect_dialogs/effect_dialog_base.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "app/panels/tests/modal_steps.h"
#include "editor/session.h"
#include "effects/gaussian_blur.h"
#include "foundation/error_slots.h"
#include "paint/graphist_gi_op.h"
#include "pixels/color.h"
#include "platform/message_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace effect_dialogs_test {

using panels_test::click;
using panels_test::itemOf;
using panels_test::retype;
using panels_test::process;
using panels_test::whenShown;
using panels_test::widgetOf;

// Clicks a radio button or check box on its mark, where a click always
// lands (its middle may lie past its short text).
inline void clickMark(const CWnd *dialog, UINT id)
{
    QWidget *widget = itemOf(dialog, id);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(6, widget->height() / 2));
    process();
}

// Drags with the left button from the middle of a dialog's item over
// `moves` points and lets go, as an eyedropper is used.
inline void dragFrom(const CWnd *dialog, UINT id, int moves)
{
    QWidget *widget = itemOf(dialog, id);
    const QPoint middle(widget->width() / 2, widget->height() / 2);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, middle);
    for (int i = 1; i <= moves; ++i) {
        const QPoint at = middle + QPoint(40 * i, 10 * i);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, middle + QPoint(40 * moves, 10 * moves));
    process();
}

// Presses (and holds) or releases the upper (direction > 0) or lower
// arrow of a spin button.
inline QPoint arrowPoint(QWidget *arrows, int direction)
{
    return QPoint(arrows->width() / 2, direction > 0 ? 2 : arrows->height() - 3);
}
inline void pressArrow(const CWnd *dialog, UINT spin, int direction)
{
    QWidget *arrows = itemOf(dialog, spin);
    QTest::mousePress(arrows, Qt::LeftButton, Qt::NoModifier, arrowPoint(arrows, direction));
    process();
}
inline void releaseArrow(const CWnd *dialog, UINT spin, int direction)
{
    QWidget *arrows = itemOf(dialog, spin);
    QTest::mouseRelease(arrows, Qt::LeftButton, Qt::NoModifier, arrowPoint(arrows, direction));
    process();
}

inline float blurRadiusOf(GAUSSIAN_BLUR_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    float radius = 0.0f;
    op.viewAttributes(&interp, &radius);
    return radius;
}

// The picture as a stack of what was performed on it (the operation's
// name and opacity at that moment).
class PICTURE_MODEL_HOST : public EFFECT_DIALOG_HOST {
public:
    struct RESULT {
        std::string name;
        float opacity;
        bool operator==(const RESULT &) const = default;
    };
    PICTURE *currentPicture() override { return nullptr; }
    int32_t colorModel(PICTURE *) override { return colorModelCode; }
    int32_t colorModelCode = 1;
    void performOp(BRED_OP *op) override
    {
        ++performs;
        if (failPerforms > 0) {
            --failPerforms;
            reportError(-9, "the picture cannot be changed", "PICTURE_MODEL_HOST::performOp( )");
            return;
        }
        float opacity = -1.0f;
        if (auto *painting = dynamic_cast<GRAPHIST_GI_OP *>(op); painting != nullptr)
            painting->viewOpacity(&opacity);
        standing.push_back({op->viewName(), opacity});
    }
    void rerenderRecordedOp(PICTURE *, BRED_OP *op) override
    {
        float opacity = -1.0f;
        if (auto *painting = dynamic_cast<GRAPHIST_GI_OP *>(op); painting != nullptr)
            painting->viewOpacity(&opacity);
        rerendered.push_back(opacity);
    }
    void takeBack(PICTURE *) override
    {
        ++undos;
        if (!standing.empty())
            standing.pop_back();
    }
    void softCommit(PICTURE *) override {}
    Boolean isSuspended(PICTURE *) override { return suspended; }
    void beginProgress(const char *) override { ++progressOpen; }
    void closeProgress() override { --progressOpen; }
    void resetOpList() override { ++opListResets; }
    void showBackgroundColor(uint32_t rgb) override { shownBackgrounds.push_back(rgb); }
    // With a palette colour set, picking acts as the Colors palette does:
    // it makes that the session's background colour while it is open, and
    // answers `picked`.  Otherwise the stand-in's colour dialog answers.
    Boolean pickColor(CWnd *parent, uint32_t initial, uint32_t *chosen) override
    {
        pickedFrom.push_back(initial);
        if (!paletteColor)
            return EFFECT_DIALOG_HOST::pickColor(parent, initial, chosen);
        if (SESSION *session = SESSION::current(); session != nullptr) {
            RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
            color.setRGB(0.0f, 0.0f, 1.0f);
            session->setBackgroundColor(&color);
        }
        *chosen = picked;
        return TRUE;
    }

    std::vector<RESULT> standing;
    // The opacity of each re-rendering of a recorded operation.
    std::vector<float> rerendered;
    int performs = 0;
    int undos = 0;
    int failPerforms = 0;
    int progressOpen = 0;
    int opListResets = 0;
    Boolean suspended = FALSE;
    bool paletteColor = false;
    uint32_t picked = 0;
    std::vector<uint32_t> pickedFrom;
    std::vector<uint32_t> shownBackgrounds;

    // The brush options dialog: what it was shown, and its answer (none:
    // cancelled).
    Boolean runBrushOptions(CWnd *, const BRUSH_SETTINGS &current, BRUSH_SETTINGS *chosen) override
    {
        brushShown.push_back(current);
        if (!brushAnswer)
            return FALSE;
        *chosen = *brushAnswer;
        return TRUE;
    }
    std::vector<BRUSH_SETTINGS> brushShown;

    // The picture's colour under a screen point, as the view gives it
    // (none: no picture there); each asking is counted.
    Boolean colorAtScreen(int32_t, int32_t, uint32_t *rgb) override
    {
        ++colorReads;
        if (!screenColor)
            return FALSE;
        *rgb = *screenColor;
        return TRUE;
    }
    std::optional<uint32_t> screenColor;
    int colorReads = 0;
    std::optional<BRUSH_SETTINGS> brushAnswer;
};

class EffectDialogFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Texts of the message boxes the scripted hook answered.
    size_t asked(const std::string &start) const;

    std::unique_ptr<CWinApp> app;
    CFrameWnd *mainFrame = nullptr;
    // The window a view's command opens its dialog over.
    CFrameWnd *view = nullptr;
    std::unique_ptr<SESSION> session;
    PICTURE_MODEL_HOST picture;
    SCRIPTED_MESSAGE_HOST messages;
    panels_test::MODAL_WATCHDOG watchdog;
};

} // namespace effect_dialogs_test
