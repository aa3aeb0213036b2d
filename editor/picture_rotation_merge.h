// What the editor's recording step asks of a picture rotation it records
// right after another one: instead of a second list entry, the rotation
// already listed takes the new angle on top of its own.  The rotation
// operation lives above the editor and implements this.
#pragma once

#include <cstdint>

class PICTURE_ROTATION_MERGE {
public:
    // The stored angle in whole degrees.
    virtual int32_t viewAngle() const = 0;
    // Adds whole degrees to the stored angle, with no reduction modulo 360.
    virtual void addToAngle(int32_t degrees) = 0;

protected:
    PICTURE_ROTATION_MERGE() = default;
    virtual ~PICTURE_ROTATION_MERGE() = default;
};
