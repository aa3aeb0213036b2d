// The session's ten source-picture slots: lens effects draw from the
// current picture (source 0) or from one of these (sources 1 to 10).  A
// slot holds the file name of its picture and, once loaded, the picture.
#pragma once

#include <cstdint>
#include <string>

class PICTURE;

struct SRC_PICTURE {
    std::string fileName;
    PICTURE *picture = nullptr;
};

class SRC_PICTURE_ARRAY {
public:
    static constexpr int32_t SLOT_COUNT = 10;

    // The slot of source number 1 to 10, null for any other number.
    SRC_PICTURE *viewSource(int32_t number);
    // Closes each loaded picture and forgets it; the file names stay.
    void releaseAll();

private:
    SRC_PICTURE slots[SLOT_COUNT];
};
