// Window and control styles with the class library's values, and the
// window class names of the standard controls (plain constants, so that
// styles of different kinds combine with |): the words dialog templates
// are written in (app/res) and the stand-in reads (app/afx).
#pragma once

#include <cstdint>

constexpr uint32_t WS_POPUP = 0x80000000u; constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u; constexpr uint32_t WS_DISABLED = 0x08000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u; constexpr uint32_t WS_BORDER = 0x00800000u;
constexpr uint32_t WS_DLGFRAME = 0x00400000u; constexpr uint32_t WS_VSCROLL = 0x00200000u;
constexpr uint32_t WS_HSCROLL = 0x00100000u; constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_THICKFRAME = 0x00040000u; constexpr uint32_t WS_GROUP = 0x00020000u;
constexpr uint32_t WS_TABSTOP = 0x00010000u;
// A frame's caption boxes share their values with the group and tab stop
// styles of controls.
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u; constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000u;

// Dialogs.
constexpr uint32_t DS_SETFONT = 0x40; constexpr uint32_t DS_MODALFRAME = 0x80;
constexpr uint32_t DS_CENTER = 0x0800;

// Buttons: the low four bits are the kind.
constexpr uint32_t BS_PUSHBUTTON = 0x0; constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr uint32_t BS_CHECKBOX = 0x2; constexpr uint32_t BS_AUTOCHECKBOX = 0x3;
constexpr uint32_t BS_RADIOBUTTON = 0x4; constexpr uint32_t BS_3STATE = 0x5;
constexpr uint32_t BS_AUTO3STATE = 0x6; constexpr uint32_t BS_GROUPBOX = 0x7;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x9; constexpr uint32_t BS_OWNERDRAW = 0xB;
constexpr uint32_t BS_TYPEMASK = 0xF; constexpr uint32_t BS_LEFTTEXT = 0x20;
constexpr uint32_t BS_ICON = 0x40; constexpr uint32_t BS_BITMAP = 0x80;
constexpr uint32_t BS_PUSHLIKE = 0x1000; constexpr uint32_t BS_NOTIFY = 0x4000;

// Edits.
constexpr uint32_t ES_LEFT = 0x0; constexpr uint32_t ES_CENTER = 0x1; constexpr uint32_t ES_RIGHT = 0x2;
constexpr uint32_t ES_MULTILINE = 0x4; constexpr uint32_t ES_UPPERCASE = 0x8;
constexpr uint32_t ES_LOWERCASE = 0x10; constexpr uint32_t ES_PASSWORD = 0x20;
constexpr uint32_t ES_AUTOVSCROLL = 0x40; constexpr uint32_t ES_AUTOHSCROLL = 0x80;
constexpr uint32_t ES_NOHIDESEL = 0x100; constexpr uint32_t ES_READONLY = 0x800;
constexpr uint32_t ES_WANTRETURN = 0x1000; constexpr uint32_t ES_NUMBER = 0x2000;

// Statics: the low five bits are the kind.
constexpr uint32_t SS_LEFT = 0x0; constexpr uint32_t SS_CENTER = 0x1; constexpr uint32_t SS_RIGHT = 0x2;
constexpr uint32_t SS_ICON = 0x3; constexpr uint32_t SS_BLACKRECT = 0x4;
constexpr uint32_t SS_GRAYRECT = 0x5; constexpr uint32_t SS_WHITERECT = 0x6;
constexpr uint32_t SS_BLACKFRAME = 0x7; constexpr uint32_t SS_LEFTNOWORDWRAP = 0xC;
constexpr uint32_t SS_OWNERDRAW = 0xD; constexpr uint32_t SS_BITMAP = 0xE;
constexpr uint32_t SS_ETCHEDHORZ = 0x10; constexpr uint32_t SS_ETCHEDVERT = 0x11;
constexpr uint32_t SS_ETCHEDFRAME = 0x12; constexpr uint32_t SS_TYPEMASK = 0x1F;
constexpr uint32_t SS_NOPREFIX = 0x80;
constexpr uint32_t SS_NOTIFY = 0x100; constexpr uint32_t SS_CENTERIMAGE = 0x200;
constexpr uint32_t SS_SUNKEN = 0x1000;

// Combo boxes: the low two bits are the kind.
constexpr uint32_t CBS_SIMPLE = 0x1; constexpr uint32_t CBS_DROPDOWN = 0x2;
constexpr uint32_t CBS_DROPDOWNLIST = 0x3; constexpr uint32_t CBS_OWNERDRAWFIXED = 0x10;
constexpr uint32_t CBS_OWNERDRAWVARIABLE = 0x20; constexpr uint32_t CBS_AUTOHSCROLL = 0x40;
constexpr uint32_t CBS_SORT = 0x100; constexpr uint32_t CBS_HASSTRINGS = 0x200;

// List boxes.
constexpr uint32_t LBS_NOTIFY = 0x1; constexpr uint32_t LBS_SORT = 0x2;
constexpr uint32_t LBS_MULTIPLESEL = 0x8; constexpr uint32_t LBS_OWNERDRAWFIXED = 0x10;
constexpr uint32_t LBS_HASSTRINGS = 0x40; constexpr uint32_t LBS_EXTENDEDSEL = 0x800;

// Up-down (spin) controls.
constexpr uint32_t UDS_WRAP = 0x1; constexpr uint32_t UDS_SETBUDDYINT = 0x2;
constexpr uint32_t UDS_ALIGNRIGHT = 0x4; constexpr uint32_t UDS_ALIGNLEFT = 0x8;
constexpr uint32_t UDS_AUTOBUDDY = 0x10; constexpr uint32_t UDS_ARROWKEYS = 0x20;
constexpr uint32_t UDS_HORZ = 0x40; constexpr uint32_t UDS_NOTHOUSANDS = 0x80;

// Sliders (track bars), progress bars and tabs.
constexpr uint32_t TBS_AUTOTICKS = 0x1; constexpr uint32_t TBS_VERT = 0x2; constexpr uint32_t TBS_HORZ = 0x0;
constexpr uint32_t TBS_TOP = 0x4; constexpr uint32_t TBS_BOTH = 0x8; constexpr uint32_t TBS_NOTICKS = 0x10;
constexpr uint32_t PBS_SMOOTH = 0x1; constexpr uint32_t PBS_VERTICAL = 0x4;
constexpr uint32_t TCS_BUTTONS = 0x100; constexpr uint32_t TCS_MULTILINE = 0x200;
// Scroll-bar controls.
constexpr uint32_t SBS_HORZ = 0x0; constexpr uint32_t SBS_VERT = 0x1;

// The window classes of the standard controls.
#define WC_BUTTON "Button"
#define WC_EDIT "Edit"
#define WC_STATIC "Static"
#define WC_COMBOBOX "ComboBox"
#define WC_LISTBOX "ListBox"
#define UPDOWN_CLASS "msctls_updown32"
#define PROGRESS_CLASS "msctls_progress32"
#define TRACKBAR_CLASS "msctls_trackbar32"
#define WC_TABCONTROL "SysTabControl32"
#define WC_LISTVIEW "SysListView32"
#define WC_TREEVIEW "SysTreeView32"
#define WC_SCROLLBAR "ScrollBar"
