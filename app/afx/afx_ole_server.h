// The server side of embedding, as far as the program's documents need it:
// CArchive, the byte stream a container keeps an item's data in, and
// COleServerItem, the document's face to a container (its drawing and its
// extent).  Nothing on this system embeds our documents in place; the
// classes keep the program's answers to a container testable.
#pragma once

#include "app/afx/afx_core.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CDC;
class CDocument;

class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    explicit CArchive(Mode mode) : m_mode(mode) {}
    BOOL IsStoring() const { return m_mode == store; }
    BOOL IsLoading() const { return m_mode == load; }
    void Write(const void *data, std::size_t count)
    {
        const auto *bytes = static_cast<const uint8_t *>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    }
    const std::vector<uint8_t> &Bytes() const { return m_bytes; }

private:
    Mode m_mode;
    std::vector<uint8_t> m_bytes;
};

enum DVASPECT : int { DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8 };

class COleServerItem : public CCmdTarget {
    DECLARE_DYNAMIC(COleServerItem)
public:
    COleServerItem(CDocument *pServerDoc, BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete), m_pDocument(pServerDoc) {}
    CDocument *GetDocument() const { return m_pDocument; }
    // The item stands for the whole document in a container (not a link).
    BOOL IsEmbedded() const { return m_bEmbedded; }
    void SetEmbedded(BOOL bEmbedded) { m_bEmbedded = bEmbedded; }

    virtual void Serialize(CArchive &) {}
    // The presentation drawn into the container's metafile.
    virtual BOOL OnDraw(CDC *pDC, CSize &rSize) = 0;
    // The item's size in the aspect, in hundredths of a millimetre; FALSE
    // when the item has none to give.
    virtual BOOL OnGetExtent(DVASPECT, CSize &) { return FALSE; }

    BOOL m_bAutoDelete;

private:
    CDocument *m_pDocument;
    BOOL m_bEmbedded = FALSE;
};
