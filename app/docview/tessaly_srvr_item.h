// CTessalySrvrItem: a picture document's face to a container that embeds
// it.  It answers a content extent of 3000 x 3000 whatever the picture's
// size (so a container keeps a square frame), draws nothing into the
// container's metafile beyond the matching mapping (the container shows
// what it cached), and stores no data of its own: the picture lives in the
// program's store, not in the container's file.
#pragma once

#include "app/afx/afx_ole_server.h"

class CTessalyDoc;

class CTessalySrvrItem : public COleServerItem {
    DECLARE_DYNAMIC(CTessalySrvrItem)
public:
    static constexpr int ITEM_EXTENT = 3000;

    explicit CTessalySrvrItem(CTessalyDoc *pContainerDoc);
    ~CTessalySrvrItem() override;

    CTessalyDoc *GetDocument() const;
    void Serialize(CArchive &ar) override;
    BOOL OnDraw(CDC *pDC, CSize &rSize) override;
    BOOL OnGetExtent(DVASPECT dwDrawAspect, CSize &rSize) override;
};
