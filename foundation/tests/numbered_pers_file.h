// A persistent object file that stores every class under its own type
// number, as the system's file classes do.
#pragma once

#include <cstdint>

#include "foundation/pers_object_file.h"

class NUMBERED_PERS_FILE : public PERS_OBJECT_FILE {
public:
    explicit NUMBERED_PERS_FILE(const TY_PATH *path) : PERS_OBJECT_FILE(path)
    {
        for (int32_t i = 0; i < 500; ++i)
            pool[i] = i + 1;
        setIdPool(500, pool);
    }

private:
    int32_t pool[500];
};
