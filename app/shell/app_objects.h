// The objects the whole application reaches, each once for the run: the
// format selector, the brush box, the default colour pair (foreground
// black, background white), the Options palette's colour link and the
// library's start-up, which gives every
// session made meanwhile the painting and effect operations' rows and
// hosts (without it no effect could be performed).  They are built before the application object
// starts, in that order, and go after it ends in the reverse order (the
// format selector and the brush box stay with the library until the
// process ends).
#pragma once

class COLOR;
class CUSTOM_FILE_SELECT;
class CBrushBox;
class CWnd;
class LIBRARY_START_UP;
class RGB_COLOR;

// The Options palette's link to the colours: the colour well it serves
// (not its own) and a colour it holds for it, which it owns.  Both start
// cleared; the held colour goes with the link.
class COptionsColorLink {
public:
    COptionsColorLink() = default;
    ~COptionsColorLink();
    COptionsColorLink(const COptionsColorLink &) = delete;
    COptionsColorLink &operator=(const COptionsColorLink &) = delete;

    // Takes the colour over; the one held before goes.
    void Hold(COLOR *color);
    COLOR *Held() const { return m_pColor; }

    CWnd *m_pWell = nullptr;

private:
    COLOR *m_pColor = nullptr;
};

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
    COptionsColorLink *colorLink = nullptr;
    LIBRARY_START_UP *startUp = nullptr;
};
