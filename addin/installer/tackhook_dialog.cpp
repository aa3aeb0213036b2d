/*
 * Shows the two operations as buttons and lets the registry decide which one is enabled. A click
 * runs its operation, and updateButtons then reads the recorded state again instead of trusting
 * the result.
 */
#include "addin/installer/tackhook_dialog.h"

#include <QApplication>
#include <QPushButton>

TACKHOOK_DIALOG::TACKHOOK_DIALOG(TACKHOOK_CONTEXT &c, QWidget *parent) : QDialog(parent), context(c)
{
    setWindowTitle(QStringLiteral("Reconfigure"));
    // The template's size and places in dialog units, at fixed base units
    // of 6 by 13 pixels per 4 by 8 units.
    auto px = [](int x, int y, int w, int h) { return QRect(x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8); };
    // Multiplied before dividing, in whole numbers: 147 by 98 units give 220 by 159 pixels.
    setFixedSize(px(0, 0, 147, 98).size());
    add = new QPushButton(QStringLiteral("&Add into PowerPoint"), this);
    add->setGeometry(px(25, 19, 92, 17));
    remove = new QPushButton(QStringLiteral("&Remove from PowerPoint"), this);
    remove->setGeometry(px(25, 48, 92, 18));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(px(47, 77, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(add, &QPushButton::clicked, this, [this] {
        tackhook::addInterface(context);
        updateButtons();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        tackhook::removeInterface(context);
        updateButtons();
    });
    // Changes the caller's context, which must outlive the dialog: host errors now go to a message
    // box.
    context.commandLine = false;
    // Override cursors stack, so each true needs its false.
    context.busy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    updateButtons();
}

void TACKHOOK_DIALOG::updateButtons()
{
    bool loaded = tackhook::interfaceLoaded();
    // Enabled before setFocus, because a disabled button cannot take the focus.
    add->setEnabled(!loaded);
    remove->setEnabled(loaded);
    (loaded ? remove : add)->setFocus();
}
