// Drag and drop of the class-library stand-in, and the data that travels
// with it.
//
// Data is a set of formats, each with its bytes in a global memory block:
// the standard text, image (a packed DIB) and file-list formats, and
// private formats registered by name (the same numbers the clipboard of
// platform/ hands out).  A COleDataSource holds what a drag (or the
// clipboard) offers; a COleDataObject is the receiving side's view of a
// data source, of the clipboard or of what another program dropped.
//
// A window takes drops through a COleDropTarget registered for it: the
// target's OnDragEnter / OnDragOver answer the effect the drop would have,
// OnDragLeave ends a visit without a drop, OnDrop takes the data.  By
// default the target hands these to the window when it is a view.
//
// A drag inside the program (COleDataSource::DoDragDrop) follows the mouse
// itself until the button is released (drop) or Escape is pressed
// (cancelled) and answers the effect of the drop; it does not leave the
// program.  Files dragged in from another program arrive as the file-list
// format (and text and images as theirs).
#pragma once

#include "app/afx/afx_core.h"

#include <memory>
#include <string>
#include <vector>

class CWnd;

using CLIPFORMAT = uint16_t;
enum : CLIPFORMAT { CF_TEXT = 1, CF_BITMAP = 2, CF_DIB = 8, CF_HDROP = 15, CF_DSPBITMAP = 0x82 };
// A format of the name, the same number for the same name while the
// program runs; 0 for an empty name.
CLIPFORMAT RegisterClipboardFormat(const char *name);

// Global memory: a block of bytes reached through its handle.
struct AFX_GLOBAL;
using HGLOBAL = AFX_GLOBAL *;
using HDROP = HGLOBAL;
enum : UINT { GMEM_FIXED = 0x0, GMEM_MOVEABLE = 0x2, GMEM_ZEROINIT = 0x40, GHND = 0x42, GMEM_SHARE = 0x2000 };
HGLOBAL GlobalAlloc(UINT uFlags, std::size_t dwBytes);
void *GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
std::size_t GlobalSize(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem);

// The file list of a drop: the names with DragQueryFile(hDrop, i, ...);
// index 0xFFFFFFFF answers the count.  Without a buffer the length of the
// name (without its end zero) is answered; with one, at most cch - 1
// characters and a zero are written.
UINT DragQueryFile(HDROP hDrop, UINT iFile, char *lpszFile, UINT cch);
void DragFinish(HDROP hDrop);
// A file list as the drop format carries it, for a data source to offer.
HGLOBAL AfxMakeFileList(const std::vector<std::string> &paths);

using DROPEFFECT = DWORD;
enum : DROPEFFECT {
    DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4,
    DROPEFFECT_SCROLL = 0x80000000u,
};

// What offers the formats: a data source, the clipboard or another
// program's drop.
struct AFX_DATA_OFFER {
    virtual ~AFX_DATA_OFFER() = default;
    virtual std::vector<CLIPFORMAT> formats() const = 0;
    // A copy of the bytes under the format; false when not offered.
    virtual bool bytes(CLIPFORMAT format, std::vector<uint8_t> *out) const = 0;
};

class COleDataSource;

class COleDataObject {
public:
    COleDataObject();
    ~COleDataObject();
    COleDataObject(const COleDataObject &) = delete;
    COleDataObject &operator=(const COleDataObject &) = delete;

    // Reads the clipboard of platform/ (what the program or another put
    // there); FALSE when it offers nothing.
    BOOL AttachClipboard();
    void Attach(std::shared_ptr<const AFX_DATA_OFFER> offer);
    void Release();
    BOOL IsAttached() const;

    BOOL IsDataAvailable(CLIPFORMAT cfFormat) const;
    std::vector<CLIPFORMAT> GetFormats() const;
    // A new block with a copy of the bytes; the caller frees it.  Null
    // when the format is not offered.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat) const;
    BOOL GetData(CLIPFORMAT cfFormat, std::vector<uint8_t> *bytes) const;

private:
    std::shared_ptr<const AFX_DATA_OFFER> m_offer;
};

class COleDropSource;

class COleDataSource : public CCmdTarget {
public:
    COleDataSource();
    ~COleDataSource() override;

    // Offers the block under the format; the source owns it from now on.
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal);
    void CacheData(CLIPFORMAT cfFormat, const void *bytes, std::size_t size);
    void Empty();
    // Puts the formats on the clipboard of platform/.
    BOOL SetClipboard();

    // Runs the drag: the effect of the drop, DROPEFFECT_NONE when it was
    // cancelled or no target took it.  The start rectangle is not used:
    // the drag starts at once.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          const CRect *lpRectStartDrag = nullptr, COleDropSource *pDropSource = nullptr);

    // The formats as a data object sees them.
    std::shared_ptr<const AFX_DATA_OFFER> Offer() const;

private:
    struct CACHE;
    std::shared_ptr<CACHE> m_cache;
};

// A drag inside the program is following the mouse now.
BOOL AfxIsDragRunning();

// The source side's say in a drag: whether to go on.
class COleDropSource : public CCmdTarget {
public:
    // Escape cancels; the release of the button drops.
    virtual BOOL OnBeginDrag(CWnd *) { return TRUE; }
};

class COleDropTarget : public CCmdTarget {
public:
    COleDropTarget();
    ~COleDropTarget() override;

    // Drops on the window (its client area) come to this target; FALSE
    // when the window has none or another target is registered for it.
    BOOL Register(CWnd *pWnd);
    void Revoke();
    CWnd *GetWindow() const { return m_pWnd; }

    // The point is in the window's client coordinates; the key state is
    // MK_ flags.  By default these go to the window when it is a view,
    // else answer no effect / FALSE.
    virtual DROPEFFECT OnDragEnter(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd *pWnd);
    virtual BOOL OnDrop(CWnd *pWnd, COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point);

    struct IMPL;

private:
    CWnd *m_pWnd = nullptr;
    std::unique_ptr<IMPL> m_impl;
};

// The registered target of a window, if any.
COleDropTarget *AfxFindDropTarget(const CWnd *pWnd);
