// Test double: a pixel store that keeps its pages in memory, with the state
// as last committed and the working state since then.  It supplies the page
// operations the base relies on, counts holds so that tests can see every
// page given back, and can be told to fail its n-th page operation.
#pragma once

#include <cstring>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/pages.h"
#include "pixels/pix_store.h"

class MEMORY_TEST_STORE : public PIX_STORE {
public:
    MEMORY_TEST_STORE() : PIX_STORE(newPersArgs(0, 4, 4)) {}
    ~MEMORY_TEST_STORE() override { dropPages(); }

    // ---- Test controls.
    // The page operation after this many successful ones reports -1.
    int32_t failPageOpAfter = -1;
    // Whether the layer page operations are supported.
    bool layersSupported = false;
    // Whether pages handed out to be overwritten start as 0xA5 bytes.
    bool scribbleOverwrites = true;
    // What undo and redo hand back.
    PAGES *stepPages = nullptr;
    Boolean stepTaken = FALSE;
    int32_t opens = 0;
    int32_t closes = 0;
    int32_t commits = 0;
    int32_t createCalls = 0;
    char *lastBackgroundPixel = nullptr;
    char backgroundBytes[8] = {};

    // Holds not given back yet, over every page of the store.
    int32_t heldPages() const
    {
        int32_t held = 0;
        for (PAGE *p : committed) held += p != nullptr ? p->holdCount : 0;
        for (PAGE *p : working) held += p != nullptr ? p->holdCount : 0;
        return held;
    }
    PAGE *committedPage(int32_t n) const { return committed[size_t(n)]; }
    PAGE *workingPage(int32_t n) const { return working[size_t(n)]; }

    using PIX_STORE::redo;
    using PIX_STORE::undo;

    // ---- The kind's operations.
    Boolean viewStoreFlag() override { return storeFlag; }
    void setStoreFlag() override { storeFlag = TRUE; }
    void clearStoreFlag() override { storeFlag = FALSE; }
    void viewResolution(float *r) override { *r = resolution; }
    void setResolution(float r) override { resolution = r; }
    void open(Boolean) override { ++opens; }
    void close(Boolean) override { ++closes; }

    void __create(uint32_t, uint32_t, Otype, uint32_t tileWidthBytes, uint32_t tileHeightIn, uint32_t bpp, BBOX,
                  float res, char *background, int32_t, Boolean) override
    {
        ++createCalls;
        dropPages();
        pageSize = int32_t(tileWidthBytes * tileHeightIn);
        const size_t count = size_t(tilesAcross) * tilesDown;
        committed.assign(count, nullptr);
        working.assign(count, nullptr);
        resolution = res;
        lastBackgroundPixel = nullptr;
        if (background != nullptr) {
            std::memcpy(backgroundBytes, background, bpp);
            lastBackgroundPixel = backgroundBytes;
        }
        for (size_t n = 0; n < count; ++n) {
            committed[n] = makePage(int32_t(n));
            if (errorPending()) return;
            if (background != nullptr) {
                for (int32_t at = 0; at + int32_t(bpp) <= pageSize; at += int32_t(bpp))
                    std::memcpy(committed[n]->data + at, background, bpp);
            }
        }
    }

    void viewPage(int32_t n, PAGE **page) override
    {
        if (!pageOpAllowed(n, "MEMORY_TEST_STORE::viewPage")) return;
        handOut(working[size_t(n)] != nullptr ? working[size_t(n)] : committed[size_t(n)], page);
    }
    void viewUnmodPage(int32_t n, PAGE **page) override
    {
        if (!pageOpAllowed(n, "MEMORY_TEST_STORE::viewUnmodPage")) return;
        handOut(committed[size_t(n)], page);
    }
    // The state before the uncommitted changes.
    void viewPreviousPage(int32_t n, PAGE **page) override
    {
        if (!pageOpAllowed(n, "MEMORY_TEST_STORE::viewPreviousPage")) return;
        handOut(committed[size_t(n)], page);
    }
    void editPage(int32_t n, PAGE **page) override
    {
        if (!pageOpAllowed(n, "MEMORY_TEST_STORE::editPage")) return;
        if (working[size_t(n)] == nullptr) {
            PAGE *copy = makePage(n);
            if (errorPending()) return;
            std::memcpy(copy->data, committed[size_t(n)]->data, size_t(pageSize));
            working[size_t(n)] = copy;
        }
        handOut(working[size_t(n)], page);
    }
    // A working page made for this edit gets none of the earlier bytes:
    // it starts as a pattern no pixel routine would leave, so that a caller
    // reading before writing is caught (benchmarks turn the pattern off).
    void editPageToOverwrite(int32_t n, PAGE **page) override
    {
        if (!pageOpAllowed(n, "MEMORY_TEST_STORE::editPageToOverwrite")) return;
        if (working[size_t(n)] == nullptr) {
            PAGE *fresh = makePage(n, FALSE);
            if (errorPending()) return;
            if (scribbleOverwrites) std::memset(fresh->data, 0xA5, size_t(pageSize));
            working[size_t(n)] = fresh;
        }
        handOut(working[size_t(n)], page);
    }
    void createPage(int32_t n, PAGE **page) override
    {
        if (!pageOpAllowed(n, "MEMORY_TEST_STORE::createPage")) return;
        if (working[size_t(n)] == nullptr) {
            working[size_t(n)] = makePage(n);
            if (errorPending()) return;
        }
        handOut(working[size_t(n)], page);
    }
    void viewLayerPage(int32_t n, PAGE **page) override
    {
        if (!layersSupported) {
            PIX_STORE::viewLayerPage(n, page);
            return;
        }
        viewPage(n, page);
    }
    void checkoutLayerPage(int32_t n, PAGE **page) override
    {
        if (!layersSupported) {
            PIX_STORE::checkoutLayerPage(n, page);
            return;
        }
        editPage(n, page);
    }
    void freePage(PAGE *page) override
    {
        if (page != nullptr) --page->holdCount;
    }
    void commit() override
    {
        ++commits;
        for (size_t n = 0; n < working.size(); ++n) {
            if (working[n] == nullptr) continue;
            delete committed[n];
            committed[n] = working[n];
            working[n] = nullptr;
        }
    }
    void undo(PAGES **pages, Boolean *taken) override
    {
        *pages = stepPages;
        *taken = stepTaken;
    }
    void redo(PAGES **pages, Boolean *taken) override
    {
        *pages = stepPages;
        *taken = stepTaken;
    }
    void viewScratchStore(PIX_STORE **store) override { *store = new MEMORY_TEST_STORE(); }
    void viewCachedPageMinMax(uint32_t, uint32_t, BBOX &minMax) override
    {
        // The cached pages are the working ones.
        minMax.makeEmpty();
        bool any = false;
        for (size_t n = 0; n < working.size(); ++n) {
            if (working[n] == nullptr) continue;
            const int32_t row = int32_t(n / tilesAcross);
            const int32_t col = int32_t(n % tilesAcross);
            if (!any) {
                minMax = BBOX(row, col, col, row);
                any = true;
            }
            minMax = BBOX(std::min(minMax.top, row), std::min(minMax.left, col), std::max(minMax.right, col),
                          std::max(minMax.bottom, row));
        }
    }

private:
    bool pageOpAllowed(int32_t n, const char *where)
    {
        if (failPageOpAfter == 0) {
            reportError(-1, "page operation refused", where);
            return false;
        }
        if (failPageOpAfter > 0) --failPageOpAfter;
        if (n < 0 || size_t(n) >= committed.size()) {
            reportError(-2, "page number outside the store", where);
            return false;
        }
        return true;
    }
    PAGE *makePage(int32_t n, Boolean cleared = TRUE)
    {
        PAGE *page = new PAGE(pageSize, PAGE::newArgs(), cleared);
        page->setPageNo(n);
        page->notLoaded = FALSE;
        return page;
    }
    static void handOut(PAGE *page, PAGE **out)
    {
        ++page->holdCount;
        *out = page;
    }
    void dropPages()
    {
        for (PAGE *p : committed) delete p;
        for (PAGE *p : working) delete p;
        committed.clear();
        working.clear();
    }

    std::vector<PAGE *> committed;
    std::vector<PAGE *> working;
    int32_t pageSize = 0;
    float resolution = 0.0f;
    Boolean storeFlag = FALSE;
};
