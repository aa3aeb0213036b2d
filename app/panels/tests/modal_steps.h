// Driving a modal window of the panels from a test: the steps run once the
// window shows (inside its own loop), input goes to its real widgets with
// QTest, and the messages it raises are answered by the stand-in's
// scripted hook.  A window left waiting fails the test and is closed.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"
#include "app/panels/tests/panels_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace panels_test {

inline QWidget *itemOf(const CWnd *dialog, UINT id) { return widgetOf(dialog->GetDlgItem(int(id))); }

// Asks for the next window (the hook answers the models without one
// otherwise) and runs the steps on the modal window of type W once it
// shows (after any message shown before it).
template <typename W>
void whenShown(std::function<void(W &)> steps, int triesLeft = 200)
{
    if (triesLeft == 200)
        AfxScriptAnswer("window", "show");
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [steps, triesLeft]() {
        QWidget *modal = QApplication::activeModalWidget();
        auto *window = modal != nullptr ? dynamic_cast<W *>(windowOfWidget(modal)) : nullptr;
        if (window != nullptr)
            steps(*window);
        else if (triesLeft > 0)
            whenShown<W>(steps, triesLeft - 1);
        else
            ADD_FAILURE() << "the window did not show";
    });
}

// Called once the window under test shows: the next message dialog it
// raises is answered with its first button, unseen.
inline void answerNextMessage()
{
    std::string unused;
    AfxScriptTakeAnswer("window", &unused);
    AfxScriptAnswer("dialog", "ok");
}

// Closes, with a failure, a modal window still open after the test's time.
class MODAL_WATCHDOG {
public:
    MODAL_WATCHDOG()
    {
        timer.setInterval(10000);
        QObject::connect(&timer, &QTimer::timeout, []() {
            if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr) {
                ADD_FAILURE() << "a modal window waited for a person";
                if (auto *dialog = dynamic_cast<CDialog *>(windowOfWidget(modal)); dialog != nullptr)
                    dialog->EndDialog(IDCANCEL);
                else
                    modal->close();
            }
        });
        timer.start();
    }
    ~MODAL_WATCHDOG() { timer.stop(); }

private:
    QTimer timer;
};

inline void click(const CWnd *dialog, UINT id)
{
    QWidget *widget = itemOf(dialog, id);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
    process();
}

// Replaces an edit's text by typing, as the user selects all and types.
inline void retype(const CWnd *dialog, UINT id, const char *text)
{
    QWidget *widget = itemOf(dialog, id);
    widget->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(widget); line != nullptr)
        line->selectAll();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget); memo != nullptr)
        memo->selectAll();
    if (*text == '\0')
        QTest::keyClick(widget, Qt::Key_Delete);
    QTest::keyClicks(widget, QString::fromUtf8(text));
    process();
}

// Picks a combo box's entry with the arrow keys, as the user does.
inline void choose(const CWnd *dialog, UINT id, int index)
{
    auto *combo = qobject_cast<QComboBox *>(itemOf(dialog, id));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    while (combo->currentIndex() > index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, Qt::Key_Up);
        if (combo->currentIndex() == before)
            break;
    }
    while (combo->currentIndex() < index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, Qt::Key_Down);
        if (combo->currentIndex() == before)
            break;
    }
    process();
}

inline std::vector<std::string> comboTexts(const CWnd *dialog, UINT id)
{
    auto *combo = qobject_cast<QComboBox *>(itemOf(dialog, id));
    std::vector<std::string> texts;
    for (int i = 0; combo != nullptr && i < combo->count(); ++i)
        texts.push_back(combo->itemText(i).toStdString());
    return texts;
}

inline int comboSelection(const CWnd *dialog, UINT id)
{
    auto *combo = qobject_cast<QComboBox *>(itemOf(dialog, id));
    return combo != nullptr ? combo->currentIndex() : -2;
}

// The lines the hook logged for messages whose text holds the words.
inline int messagesSaying(const char *words)
{
    int count = 0;
    for (const std::string &line : AfxScriptAsked())
        if (line.rfind("message", 0) == 0 && line.find(words) != std::string::npos)
            ++count;
    return count;
}

} // namespace panels_test
