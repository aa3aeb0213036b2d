// The bridge by which bit-mask maps take in outline shapes.
//
// A bit-mask map unites, subtracts or intersects any shape by running an
// interior fill interpreter over it and adding the pixels it hands over.
// That interpreter belongs to the painting layer, above this one, so the
// painting layer installs a SHAPE_FILLER that makes one; until then set
// operations with an outline shape report an invalid invocation.
#pragma once

class GEOM_INTERP;

class SHAPE_FILLER {
public:
    virtual ~SHAPE_FILLER() = default;
    // A new interior fill interpreter the caller owns, or null with the
    // error reported.
    virtual GEOM_INTERP *newInteriorInterpreter() = 0;
};

// The installed filler (not owned), or null when none is.
SHAPE_FILLER *viewShapeFiller();
// Installs a filler for the process (null removes it); answers the one it
// replaces.
SHAPE_FILLER *installShapeFiller(SHAPE_FILLER *filler);
