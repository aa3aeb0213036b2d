// BRED: the picture editor, one per view of a picture.  For now it holds
// what the session and its editor list use: the picture it edits and its
// buffer.
//
// BRED_BUFFER: the editor's own small byte buffer (length, capacity 32, the
// bytes, the owning editor).  Made and deleted with the editor.
#pragma once

#include <cstdint>

class PICTURE;
class BRED;
class BRED_OP;

class BRED_BUFFER {
public:
    explicit BRED_BUFFER(BRED *owner);
    ~BRED_BUFFER();
    BRED_BUFFER(const BRED_BUFFER &) = delete;
    BRED_BUFFER &operator=(const BRED_BUFFER &) = delete;

    int32_t viewLength() const { return length; }
    int32_t viewCapacity() const { return capacity; }
    const unsigned char *viewData() const { return data; }
    BRED *viewOwner() const { return owner; }

private:
    int32_t length = 0;
    int32_t capacity = 32;
    unsigned char *data = nullptr;
    BRED *owner;
};

class BRED {
public:
    // Code 1 when its buffer cannot be made.
    explicit BRED(PICTURE *picture);
    virtual ~BRED();
    BRED(const BRED &) = delete;
    BRED &operator=(const BRED &) = delete;

    PICTURE *viewPicture() const { return picture; }
    BRED_BUFFER *viewBuffer() const { return buffer; }

    // The session makes one editor at a time the active one.
    void activate() { active = true; }
    void deactivate() { active = false; }
    bool isActive() const { return active; }
    // Performs an operation on this editor.
    virtual void perform(BRED_OP *op);
    // Redraws what the editor shows.
    virtual void redraw() {}
    // The reveal overlay over the picture shown, on or off.
    bool showsRevealOverlay() const { return revealShown; }
    void showRevealOverlay(bool show) { revealShown = show; }

private:
    bool active = false;
    bool revealShown = false;
    PICTURE *picture;
    BRED_BUFFER *buffer = nullptr;
};
