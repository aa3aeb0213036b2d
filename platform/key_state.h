// Which modifier keys are held at this moment, for the code that must know
// it outside an input event (cursor choice over a curve, press modes of the
// knot editor, key queries of the scripting side).  The application
// installs a source that asks its window system; tests install their own.
// Without one installed, no key is held.
#pragma once


enum class KEY_STATE_KEY { SHIFT = 0, ALT = 1, CAPS_LOCK = 2, CONTROL = 3 };

class KEY_STATE_SOURCE {
public:
    virtual ~KEY_STATE_SOURCE() = default;
    // Shift, Alt and Control: held down now.  Caps Lock: its toggle is on.
    virtual bool isKeyDown(KEY_STATE_KEY key) = 0;
};

// Installs the source (null: none).  The caller keeps ownership.
void installKeyStateSource(KEY_STATE_SOURCE *source);
KEY_STATE_SOURCE *currentKeyStateSource();
// The installed source's answer; false without one.
bool isKeyDown(KEY_STATE_KEY key);

// A source whose keys are set by hand: what a test or a headless run
// installs.
class FIXED_KEY_STATE : public KEY_STATE_SOURCE {
public:
    bool isKeyDown(KEY_STATE_KEY key) override { return held[int(key)]; }
    void setKey(KEY_STATE_KEY key, bool down) { held[int(key)] = down; }

private:
    bool held[4] = {false, false, false, false};
};
