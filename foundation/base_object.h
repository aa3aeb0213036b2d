// Empty root class of a few library classes.
#pragma once

class BASE_OBJECT {
public:
    BASE_OBJECT();
    virtual ~BASE_OBJECT();
};
