// The typed persistent lists of the element libraries.  They add nothing to
// the stored form of PERS_LINKED_LIST (8 body bytes, 2 references); each
// has a persistent type of its own.
#pragma once

#include "foundation/pers_linked_list.h"

class BRUSH_ELEMENT_LIST : public TYPED_PERS_LIST<PERS_OBJECT, 76> {
public:
    explicit BRUSH_ELEMENT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class PATTERN_ELEMENT_LIST : public TYPED_PERS_LIST<PERS_OBJECT, 130> {
public:
    explicit PATTERN_ELEMENT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class TEXTURE_ELEMENT_LIST : public TYPED_PERS_LIST<PERS_OBJECT, 184> {
public:
    explicit TEXTURE_ELEMENT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

// The MEDIUMs of one MEDIA.
class MEDIUM_ELEMENT_LIST : public TYPED_PERS_LIST<PERS_OBJECT, 190> {
public:
    explicit MEDIUM_ELEMENT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class MEDIA_ELEMENT_LIST : public TYPED_PERS_LIST<PERS_OBJECT, 191> {
public:
    explicit MEDIA_ELEMENT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class IMAGE_CLIP_ELEMENT_LIST : public TYPED_PERS_LIST<PERS_OBJECT, 231> {
public:
    explicit IMAGE_CLIP_ELEMENT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class LENS_ELEMENT_LIST : public TYPED_PERS_LIST<PERS_OBJECT, 70> {
public:
    explicit LENS_ELEMENT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class COLOR_ELEMENT_LIST : public TYPED_PERS_LIST<PERS_OBJECT, 72> {
public:
    explicit COLOR_ELEMENT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
    // Removes and deletes every member; an error stops it.
    void deleteMembers();
};
