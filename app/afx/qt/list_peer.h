// The widgets of the list-view and tree-view controls, for the control
// factory of app/afx/qt/ctrl_qt.cpp.
#pragma once

#include "app/afx/afx_core.h"

class CWnd;
class QWidget;

QWidget *makeListViewWidget(CWnd *window, DWORD style, QWidget *parent);
QWidget *makeTreeViewWidget(CWnd *window, DWORD style, QWidget *parent);
