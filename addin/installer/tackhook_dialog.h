// The Reconfigure dialog: "Add into PowerPoint" and "Remove from
// PowerPoint", exactly one enabled after each operation, and OK.
#pragma once
#include <QDialog>

#include "addin/installer/tackhook.h"

class QPushButton;

class TACKHOOK_DIALOG : public QDialog {
public:
    TACKHOOK_DIALOG(TACKHOOK_CONTEXT &context, QWidget *parent = nullptr);
    QPushButton *addButton() const { return add; }
    QPushButton *removeButton() const { return remove; }
    void updateButtons();

private:
    TACKHOOK_CONTEXT &context;
    QPushButton *add = nullptr;
    QPushButton *remove = nullptr;
};
