// The main frame menu's edit items show pictures in their check-mark
// place: Save As, Cut, Copy, Paste, Find/Replace and Clear one each, Undo
// one while unmarked and another while marked (when it offers a redo).
#pragma once

class CFrameWnd;

// Gives the frame's menu those pictures; an item or a picture that is
// missing is passed over.
void GiveMenuItemBitmaps(CFrameWnd *frame);
