// The dialog templates of app/animation: the preview player (no caption,
// its own controls over placeholders) and the modeless keyframe editor.
#include "app/res/dialog_templates.h"

namespace {

constexpr uint32_t kAnimNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
constexpr uint32_t kAnimSpin = UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT;
constexpr uint32_t kAnimPlace = SS_LEFT;

// The player: the title strip, the small preview on the left, the frame
// number, Speed, Pause and Loop on the right over the jog dial with
// Rewind and Forward beside it, the range slider over the frame slider,
// the hidden From and To fields, the hidden OK and Done.
const DLG_ITEM_TEMPLATE animPreviewItems[] = {
    {WC_STATIC, 2080, "", kAnimPlace, 0, 0, 204, 8},
    {WC_STATIC, 1297, "", kAnimPlace, 4, 12, 98, 84},
    {WC_STATIC, IDC_STATIC, "Frame:", SS_LEFT, 108, 14, 26, 8},
    {WC_STATIC, 2076, "", kAnimPlace, 136, 12, 40, 12},
    {WC_STATIC, IDC_STATIC, "Speed:", SS_LEFT, 108, 30, 26, 8},
    {WC_EDIT, 2081, "", kAnimNumber, 136, 28, 24, 12},
    {UPDOWN_CLASS, 2195, "", kAnimSpin, 160, 28, 8, 12},
    {WC_STATIC, IDC_STATIC, "Pa&use:", SS_LEFT, 108, 46, 26, 8},
    {WC_EDIT, 2084, "", kAnimNumber, 136, 44, 24, 12},
    {UPDOWN_CLASS, 2196, "", kAnimSpin, 160, 44, 8, 12},
    {WC_STATIC, 2082, "", kAnimPlace, 180, 28, 16, 14},
    {WC_STATIC, 2079, "", kAnimPlace, 112, 66, 20, 10},
    {WC_STATIC, 2077, "", kAnimPlace, 134, 60, 34, 31},
    {WC_STATIC, 2078, "", kAnimPlace, 170, 66, 20, 10},
    {WC_STATIC, 2083, "", kAnimPlace, 4, 100, 196, 6},
    {TRACKBAR_CLASS, 2072, "", TBS_AUTOTICKS | WS_TABSTOP, 4, 106, 196, 16},
    {WC_EDIT, 2074, "", kAnimNumber, 4, 126, 20, 12, WS_VISIBLE},
    {UPDOWN_CLASS, 2194, "", kAnimSpin, 24, 126, 8, 12, WS_VISIBLE},
    {WC_EDIT, 2075, "", kAnimNumber, 36, 126, 20, 12, WS_VISIBLE},
    {UPDOWN_CLASS, 2193, "", kAnimSpin, 56, 126, 8, 12, WS_VISIBLE},
    {WC_BUTTON, 2321, "&OK", BS_PUSHBUTTON | WS_TABSTOP, 100, 126, 44, 14},
    {WC_BUTTON, 2, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 152, 126, 44, 14},
};

// The keyframe editor: the strip of keyframes with the three in-between
// fields under it between its four slots, the total, and on the right the
// length, frame rate, loop and pause.
const DLG_ITEM_TEMPLATE keyframeItems[] = {
    {WC_STATIC, IDC_STATIC, "Double-click on a keyframe image to edit.", SS_LEFT, 4, 4, 200, 8},
    {WC_BUTTON, IDC_STATIC, "Keyframe Display", BS_GROUPBOX, 4, 14, 256, 70},
    {WC_STATIC, 1247, "", SS_LEFT, 8, 24, 248, 56},
    {WC_STATIC, IDC_STATIC, "In-between       Frames:", SS_LEFT, 4, 86, 44, 16},
    {WC_STATIC, 6287, "", SS_BITMAP, 44, 90, 6, 8},
    {WC_EDIT, 1005, "", kAnimNumber, 52, 88, 28, 12},
    {UPDOWN_CLASS, 1004, "", kAnimSpin, 80, 88, 8, 12},
    {WC_EDIT, 1006, "", kAnimNumber, 114, 88, 28, 12},
    {UPDOWN_CLASS, 1009, "", kAnimSpin, 142, 88, 8, 12},
    {WC_EDIT, 1007, "", kAnimNumber, 176, 88, 28, 12},
    {UPDOWN_CLASS, 1012, "", kAnimSpin, 204, 88, 8, 12},
    {WC_STATIC, 6288, "", SS_BITMAP, 214, 90, 6, 8},
    {WC_STATIC, IDC_STATIC, "Total of", SS_LEFT, 4, 106, 30, 8},
    {WC_STATIC, 2322, "", SS_LEFT, 34, 106, 30, 8},
    {WC_STATIC, IDC_STATIC, "Frames", SS_LEFT, 66, 106, 30, 8},
    {WC_STATIC, IDC_STATIC, "Length:", SS_LEFT, 266, 8, 30, 8},
    {WC_EDIT, 2323, "", kAnimNumber, 298, 6, 28, 12},
    {UPDOWN_CLASS, 2228, "", UDS_ARROWKEYS | UDS_ALIGNRIGHT, 326, 6, 8, 12},
    {WC_STATIC, IDC_STATIC, "secs.", SS_LEFT, 336, 8, 20, 8},
    {WC_STATIC, IDC_STATIC, "Frame Rate:", SS_LEFT, 266, 26, 40, 8},
    {WC_EDIT, 1011, "", kAnimNumber, 306, 24, 20, 12},
    {UPDOWN_CLASS, 2229, "", kAnimSpin, 326, 24, 8, 12},
    {WC_STATIC, IDC_STATIC, "f.p.s.", SS_LEFT, 336, 26, 20, 8},
    {WC_BUTTON, 2324, "Loop Animation", BS_AUTOCHECKBOX | WS_TABSTOP, 266, 42, 80, 10},
    {WC_STATIC, IDC_STATIC, "Pause:", SS_LEFT, 266, 58, 30, 8},
    {WC_EDIT, 1013, "", kAnimNumber, 306, 56, 20, 12},
    {UPDOWN_CLASS, 2230, "", kAnimSpin, 326, 56, 8, 12},
    {WC_STATIC, IDC_STATIC, "secs.", SS_LEFT, 336, 58, 20, 8},
};

const DLG_TEMPLATE animationTemplates[] = {
    {30733, "", WS_POPUP | WS_BORDER | DS_SETFONT, 0, 0, 204, 144, "Tahoma", 8, animPreviewItems,
     sizeof animPreviewItems / sizeof animPreviewItems[0]},
    {30730, "Effect Keyframe Edit", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 360, 120, "Tahoma", 8,
     keyframeItems, sizeof keyframeItems / sizeof keyframeItems[0]},
};

} // namespace

extern const DLG_TEMPLATE_SET dialogSet_animation_dialogs;
const DLG_TEMPLATE_SET dialogSet_animation_dialogs = {animationTemplates,
                                                      sizeof animationTemplates / sizeof animationTemplates[0]};
