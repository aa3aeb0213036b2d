// The objects the whole application reaches, each once for the run: the
// format selector, the brush box, the default colour pair (foreground
// black, background white) and the library's start-up, which gives every
// session made meanwhile the painting and effect operations' rows and
// hosts (without it no effect could be performed).  They are built before the application object
// starts, in that order, and go after it ends in the reverse order (the
// format selector and the brush box stay with the library until the
// process ends).
#pragma once

class COLOR;
class CUSTOM_FILE_SELECT;
class CBrushBox;
class LIBRARY_START_UP;
class RGB_COLOR;

class APP_OBJECTS {
public:
    APP_OBJECTS();
    ~APP_OBJECTS();
    APP_OBJECTS(const APP_OBJECTS &) = delete;
    APP_OBJECTS &operator=(const APP_OBJECTS &) = delete;

    // The objects in force, or null outside their lifetime.
    static APP_OBJECTS *current();

    CUSTOM_FILE_SELECT *fileSelect = nullptr;
    CBrushBox *brushBox = nullptr;
    RGB_COLOR *foreground = nullptr;
    RGB_COLOR *background = nullptr;
    LIBRARY_START_UP *startUp = nullptr;
};
