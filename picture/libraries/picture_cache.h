// The session's pictures by path: one PICTURE per picture file, made on the
// first request for its path and owned by the cache until it is taken out.
#pragma once

#include "foundation/types.h"

class PICTURE;
class PICTURE_CACHE_LIST;
class TY_PATH;

class PICTURE_CACHE {
public:
    // The empty cache; code 1 and no list when it cannot be made.
    PICTURE_CACHE();
    // Destroys the pictures still in the cache, first to last.
    virtual ~PICTURE_CACHE();
    PICTURE_CACHE(const PICTURE_CACHE &) = delete;
    PICTURE_CACHE &operator=(const PICTURE_CACHE &) = delete;

    // The cached picture of the path, or a new one made for it, cached, and
    // is_new set.  When the new picture cannot be made nothing is handed out
    // and the error stands.
    void getByPath(const TY_PATH *path, PICTURE **picture_ptr, Boolean *is_new_ptr);
    // The picture of the full-resolution file behind an offline copy: the
    // given picture's path with its file name cut at its first ".offline"
    // (a name without it stays whole); is_new is set only when the picture
    // is made here.
    void get(const PICTURE *picture, PICTURE **picture_ptr, Boolean *is_new_ptr);
    // The path `get` looks up for a picture file's path.
    static void sourcePathOf(const TY_PATH *path, TY_PATH *source_path);
    // Takes the picture of the path out of the cache without destroying it.
    void remove(const TY_PATH *path, PICTURE **picture_ptr, Boolean *found_ptr);
    void viewList(PICTURE_CACHE_LIST **list_ptr) const { *list_ptr = list; }

private:
    // The first cached picture whose file path equals the path, made the
    // list's current member.
    void find(const TY_PATH *path, PICTURE **picture_ptr, Boolean *found_ptr);

    PICTURE_CACHE_LIST *list = nullptr;
};
