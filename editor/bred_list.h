// BRED_LIST: the session's open editors in opening order.  It deletes the
// editors it removes and decides when a picture is closed: when its last
// editor goes.  It never owns a picture while editors show it; a picture
// that is no longer open after its last editor went is deleted here.
//
// BRED_OP_LIST: the persistent list of editing operations that graphics,
// lenses, documents and the clipboard keep (type 10, 8 body bytes, two
// references).  It owns its operations as every persistent list does.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/pers_linked_list.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/graphic.h"

class BRED;
class PICTURE;

class BRED_LIST : public LINKED_LIST {
public:
    BRED_LIST() = default;
    // Deletes the editors still listed; their pictures are left alone.
    ~BRED_LIST() override;

    // The number of listed editors over bred's picture.
    int32_t countFor(BRED *bred);
    // Removes and deletes one editor; closes its picture when it was the
    // last editor over it.
    void remove(BRED *bred);
    // Removes and deletes every editor over the picture and closes it.
    void closePicture(PICTURE *picture);

private:
    BRED *firstOver(PICTURE *picture);
    void dropEditor(BRED *bred);
    void forgetClosedPicture(PICTURE *picture, bool wasMarked);
};

class BRED_OP_LIST : public TYPED_PERS_LIST<BRED_OP, BRED_OP_LIST_TYPE> {
public:
    explicit BRED_OP_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};
