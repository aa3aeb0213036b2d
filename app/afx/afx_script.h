// The scripted hook through which a test drives a whole program and
// answers the dialogs that would wait for a person.
//
// Input: steps from the environment variable LW_SCRIPTED_INPUT, separated
// by ';', run one at a time once the event loop runs (also inside a modal
// dialog's loop):
//   key:Ctrl+N         a key (with Ctrl+/Shift+/Alt+) to the focused window;
//                      key:Return, key:Escape, key:Up, key:Down, key:Tab
//   type:42            the characters, one key each, to the focused window
//   menu:File/Exit     the menu item by its popup and item text; an item
//                      whose text holds a '/' is named by the rest of the
//                      path (menu:Lens/Transform/Expand/Contract...)
//   log:children       writes "children <n>" (the main frame's MDI
//                      children) as a line to the file LW_SCRIPT_LOG
//   log:windows        writes "windows <title>|<title>": the shown
//                      top-level windows besides the main one, sorted
//   log:menu Edit      writes "menu Edit: Undo+|Cut-|...": the popup's items
//                      as opened, + enabled, - disabled, * checked;
//                      log:menu Effects/Fill a popup inside a popup
//   log:pixel 10,20    writes "pixel 10,20 rrggbb": the colour the focused
//                      top-level window shows there
//   drag:10,20,200,80  the left button pressed at (10, 20) of the focused
//                      top-level window (on the window under that point),
//                      moved to (200, 80) in ten steps and released;
//                      "drag:10,20,200,80,40" in forty steps;
//                      "drag:10,20,200,80,10,80" along a path through
//                      each point, ten steps a stretch
//   click:10,20        a left click at (10, 20) of the focused top-level
//                      window
//   dclick:10,20       a double click there: a click, then the second
//                      press as a double click and its release
//   grab:/tmp/v.png    the focused top-level window's picture as a PNG;
//                      grab:main:/tmp/v.png the main window's
//   hold:Alt           the modifier keys (Alt, Shift, Ctrl, joined by '+')
//                      held down for the pointer and key steps after it,
//                      until the next hold ("hold:" lets them all go)
//   focus:Tools        activates the shown top-level window of that title
//                      (a palette): later keys and clicks go there;
//                      focus:main the main window
//   wait:200           the next step comes after so many milliseconds, the
//                      program idle meanwhile (its bars brought up to date)
//
// Answers: while the hook runs (LW_SCRIPTED_ANSWERS or LW_SCRIPTED_INPUT
// is set, even empty, or a test called AfxScriptEnable), message boxes,
// file, folder, colour and print dialogs and modal dialogs take their
// answer from the queue instead of showing; LW_SCRIPTED_ANSWERS carries
// the queue to a child process as "kind=answer;kind=answer":
//   msgbox=yes         ok, cancel, yes, no, abort, retry, ignore or a number
//   file=/a.png        the file chosen; several separated by '|'; "cancel"
//   filetype=3         the row of the next file dialog's type list left
//                      selected (1 the first); without it the row the
//                      program chose
//   folder=/tmp/x      the folder chosen; "cancel"
//   color=#ff8000      the colour chosen; "cancel"
//   print=/tmp/p.pdf   the PDF file to print to; "cancel"
//   popup=33775        the command chosen from the next tracked popup menu
//                      (afx_menu.h); "cancel"
//   dialog=ok          the next modal dialog ends through OnOK (or
//                      "cancel": OnCancel) once it is initialised;
//                      without one it runs for the scripted input
//   window=show        the next window of a library dialog model shows
//                      (app/panels); without it the model is answered as
//                      it stands
// A message box, file, folder, colour or print dialog or popup menu with
// no answer of its kind is cancelled (a message box takes its last button:
// No, Cancel or OK); a modal dialog with none runs for the scripted input.  Every question is logged as one
// line, "<kind> <what was asked> -> <answer>", kept in memory and appended
// to LW_SCRIPT_LOG when set.
#pragma once

#include <string>
#include <vector>

void AfxStartScriptedInput();

// Whether dialogs answer from the hook rather than wait for a person.
bool AfxScriptActive();
void AfxScriptEnable(bool on);
// Queues an answer of a kind ("msgbox", "file", ...), after those of the
// environment variable.
void AfxScriptAnswer(const char *kind, const char *answer);
// The next queued answer of the kind; false when there is none.
bool AfxScriptTakeAnswer(const char *kind, std::string *answer);
// Logs one question and its answer.
void AfxScriptLog(const std::string &line);

// A modal loop starts or ends: the scripted steps waiting behind the step
// that opened it run in it (see the type-ahead rule in script_qt.cpp).
void AfxScriptModalLoopEntered();
void AfxScriptModalLoopLeft();
// The lines logged since the start (or the last reset).
const std::vector<std::string> &AfxScriptAsked();
// Forgets the queued answers and the logged lines.
void AfxScriptReset();
