// Fixed-capacity array stack of pointer-sized entries.  Every LINKED_LIST
// keeps one as its position stack; other classes use it directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/types.h"

class STACK {
public:
    // An array of `capacity` entries; when it cannot be allocated, code 1
    // and a stack of no entries.
    explicit STACK(int32_t capacity);
    ~STACK();
    STACK(const STACK &) = delete;
    STACK &operator=(const STACK &) = delete;

    // Stores the value on top.  A full stack refuses it: FALSE and nothing
    // changes.
    Boolean push(intptr_t value);
    // Removes and returns the top value; 0 when the stack is empty.
    intptr_t pop();

    int32_t viewCapacity() const { return capacity; }
    int32_t viewDepth() const { return int32_t(top - base); }
    Boolean isEmpty() const { return top == base; }
    Boolean isFull() const { return viewDepth() >= capacity; }

private:
    intptr_t *base = nullptr;
    intptr_t *top = nullptr;
    int32_t capacity = 0;
};
