// PAGE_CACHE_HOLDER: a stored object whose contents live only in a page
// cache of its own (the paged in-memory raster of the pixel layer).  The
// object file closes the holder's step with its own soft commit, and when
// it unloads the holder it takes the cache over (parks it) so that the
// contents survive until the object is loaded again.
#pragma once

class PAGE_CACHE;

class PAGE_CACHE_HOLDER {
public:
    virtual void softCommit() = 0;
    // Hands the cache over to the caller; the holder keeps none.
    virtual void detachPageCache(PAGE_CACHE **cache_ptr) = 0;

protected:
    PAGE_CACHE_HOLDER() = default;
    ~PAGE_CACHE_HOLDER() = default;
};
