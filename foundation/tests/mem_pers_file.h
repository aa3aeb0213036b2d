// A persistent object file served from memory, for the tests of the
// persistent objects: entities are records in a map, with counters of the
// writes so that tests see what a write pass touched, and hooks to damage
// what is stored.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"

// Apart from deleteObjectEntity, the methods that take an entity number look it up through find(),
// so an unknown number sets error -3 and the call returns with its output arguments as the caller
// left them. The counters rise only after a change has been made, so a refused write is not
// counted.
class MEM_PERS_FILE : public PERS_OBJECT_FILE {
public:
    struct ENTITY {
        int32_t classNumber = 0;
        // The byte length as given, not rounded; data is kept padded to whole 4-byte words and can
        // be up to three bytes longer.
        int32_t size = 0;
        int32_t reserved = -1;
        int16_t tag = -1;
        std::vector<int32_t> refs;
        std::vector<unsigned char> data;
        int32_t address = 0;
    };

    MEM_PERS_FILE()
    {
        // The pool holds the ids 1 to 500 in order. It is a member, so the array outlives this
        // constructor call.
        for (int32_t i = 0; i < 500; ++i)
            pool[i] = i + 1;
        setIdPool(500, pool);
    }

    std::map<int32_t, ENTITY> entities;
    int32_t nextEntity = 1;
    int32_t dataWrites = 0;
    int32_t referenceWrites = 0;
    int32_t reshapes = 0;

    // An entity written directly, as a file of another program might hold it.
    int32_t putEntity(int32_t type, const std::vector<unsigned char> &data, const std::vector<int32_t> &refs,
                      int32_t reserved = -1, int16_t tag = -1)
    {
        ENTITY e;
        e.classNumber = type;
        e.size = int32_t(data.size());
        e.data = data;
        // Rounds up to whole words with zero bytes: 5 data bytes give (5 + 3) / 4 * 4 = 8 stored
        // bytes, while size stays 5.
        e.data.resize((data.size() + 3) / 4 * 4);
        e.refs = refs;
        e.reserved = reserved;
        e.tag = tag;
        e.address = addressOf(nextEntity, reserved > e.size);
        entities[nextEntity] = e;
        return nextEntity++;
    }

    // Stores a zero-filled record and returns its number through entity_ptr. No counter moves
    // here, so dataWrites and referenceWrites count only writes made to an entity that already
    // exists.
    void createEntity(int32_t class_number, int32_t size, int32_t extra_words, int32_t reserved_size,
                      int16_t tag, int32_t *entity_ptr) override
    {
        ENTITY e;
        e.classNumber = class_number;
        e.size = size;
        e.data.assign(size_t((size + 3) / 4 * 4), 0);
        e.refs.assign(size_t(extra_words), 0);
        e.reserved = reserved_size;
        e.tag = tag;
        e.address = addressOf(nextEntity, reserved_size > size);
        entities[nextEntity] = e;
        *entity_ptr = nextEntity++;
    }

    void readEntity(int32_t entity, unsigned char *buffer, int32_t capacity) override
    {
        ENTITY *e = find(entity, "MEM_PERS_FILE::readEntity( )");
        if (e == nullptr)
            return;
        // The whole padded record is copied, so capacity must cover the rounded length: an entity
        // of size 5 needs a buffer of 8 bytes.
        if (int32_t(e->data.size()) > capacity) {
            reportError(-1, "too long", "MEM_PERS_FILE::readEntity( )");
            return;
        }
        std::memcpy(buffer, e->data.data(), e->data.size());
    }

    void readReference(int32_t entity, int32_t index, int32_t *value_ptr) override
    {
        ENTITY *e = find(entity, "MEM_PERS_FILE::readReference( )");
        if (e == nullptr)
            return;
        // Reference indexes start at 1: with two references, 1 and 2 are valid, and 0 and 3 give
        // error -2.
        if (index < 1 || index > int32_t(e->refs.size())) {
            reportError(-2, "bad index", "MEM_PERS_FILE::readReference( )");
            return;
        }
        *value_ptr = e->refs[size_t(index - 1)];
    }

    void writeEntity(int32_t entity, const unsigned char *buffer) override
    {
        ENTITY *e = find(entity, "MEM_PERS_FILE::writeEntity( )");
        if (e == nullptr)
            return;
        // No length is passed, so the caller's buffer must hold the padded length of the record,
        // not just its size in bytes.
        std::memcpy(e->data.data(), buffer, e->data.size());
        ++dataWrites;
    }

    void writeReference(int32_t entity, int32_t index, int32_t value) override
    {
        ENTITY *e = find(entity, "MEM_PERS_FILE::writeReference( )");
        if (e == nullptr)
            return;
        if (index < 1 || index > int32_t(e->refs.size())) {
            reportError(-2, "bad index", "MEM_PERS_FILE::writeReference( )");
            return;
        }
        e->refs[size_t(index - 1)] = value;
        ++referenceWrites;
    }

    void viewEntityShape(int32_t entity, int32_t *address_ptr, int32_t *size_ptr, int32_t *extra_words_ptr,
                         int32_t *reserved_size_ptr, int16_t *tag_ptr) override
    {
        ENTITY *e = find(entity, "MEM_PERS_FILE::viewEntityShape( )");
        if (e == nullptr)
            return;
        *address_ptr = e->address;
        *size_ptr = e->size;
        *extra_words_ptr = int32_t(e->refs.size());
        *reserved_size_ptr = e->reserved;
        *tag_ptr = e->tag;
    }

    void viewEntityType(int32_t entity, int32_t *class_number_ptr) override
    {
        ENTITY *e = find(entity, "MEM_PERS_FILE::viewEntityType( )");
        if (e != nullptr)
            *class_number_ptr = e->classNumber;
    }

    // Keeps the leading bytes and references that still fit and fills growth with zeros. Address,
    // tag and reserved size stay as they were created.
    void reshapeEntity(int32_t entity, int32_t size, int32_t extra_words) override
    {
        ENTITY *e = find(entity, "MEM_PERS_FILE::reshapeEntity( )");
        if (e == nullptr)
            return;
        e->size = size;
        e->data.resize(size_t((size + 3) / 4 * 4), 0);
        e->refs.resize(size_t(extra_words), 0);
        ++reshapes;
    }

    // Erasing an unknown number does nothing and sets no error. Numbers are not given out again,
    // because nextEntity only grows.
    void deleteObjectEntity(int32_t entity) override { entities.erase(entity); }

private:
    ENTITY *find(int32_t entity, const char *where)
    {
        auto it = entities.find(entity);
        if (it == entities.end()) {
            reportError(-3, "no entity", where);
            return nullptr;
        }
        return &it->second;
    }

    // Reserved areas start at word 0 of a page of their own.
    static int32_t addressOf(int32_t entity, bool reserved)
    {
        int32_t page = 10 + entity;
        int32_t word = reserved ? 0 : 7;
        // The page goes in the low 16 bits and the word above it: entity 1 without a reserved area
        // gives page 11, word 7, which is 11 + 7 * 65536 = 458763.
        return page | (word << 16);
    }

    int32_t pool[500];
};
