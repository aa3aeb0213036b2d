// CCrop: the Crop command of the Image menu on the session's current
// picture, through the program's one crop operation.
#pragma once

class CROP_OP;

class CCrop {
public:
    virtual ~CCrop() = default;
    // Crops the current picture to its selection into a new picture file.
    // A suspended picture asks first (3009); Cancel ends with the silent
    // code 10000.  Errors stay pending for the caller, which shows them.
    // The active picture window keeps its maximized state.
    static void PerformCrop();
    // The program's crop operation (made on first use).
    static CROP_OP &CropOp();
};
