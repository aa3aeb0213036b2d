// What the distortion and geometric-effect tests share: an operation made
// new, stored and read back byte for byte against the record its new
// effect should have, and a stored record changed at one place that must
// be refused as damage.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "editor/op_prototypes.h"
#include "effects/effect_op.h"
#include "effects/tests/op_fixtures.h"
#include "paint/effect.h"

struct STORED_OP_CASE {
    const char *name;
    BRED_OP *(*make)();
    int32_t type, kind, effectType, row;
    std::vector<unsigned char> data; // the new effect's record after its first word
    size_t refs;                     // the effect's reference slots
};

// The operation's type, kind and prototype row, its effect's type, and the
// effect's record stored and read back.
inline void expectStoredAndReadBack(const STORED_OP_CASE &c)
{
    SCOPED_TRACE(c.name);
    MEM_PERS_FILE file;
    BRED_OP *proto = OP_PROTOTYPES::viewOp(c.row);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->viewType(), c.type);
    BRED_OP *op = c.make();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(op->viewType(), c.type);
    EXPECT_EQ(op->viewKind(), c.kind);
    EXPECT_EQ(op->viewBodyBytes(), 204);
    EXPECT_EQ(op->viewAllRefCount(), 5);
    auto *effect_op = dynamic_cast<EFFECT_OP *>(op);
    ASSERT_NE(effect_op->viewEffect(), nullptr);
    EXPECT_EQ(effect_op->viewEffect()->viewType(), c.effectType);
    const int32_t id = storedAndUnloaded(file, op);
    const auto &stored = file.entities[file.entities[id].refs[4]];
    EXPECT_EQ(stored.classNumber, c.effectType);
    EXPECT_EQ(stored.data, c.data);
    EXPECT_EQ(stored.refs.size(), c.refs);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *back = dynamic_cast<EFFECT_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->viewEffect(), nullptr);
    EXPECT_EQ(back->viewType(), c.type);
    EXPECT_EQ(std::vector<unsigned char>(back->viewEffect()->viewBody() + 4,
                                         back->viewEffect()->viewBody() + 4 + c.data.size()),
              c.data);
    file.unloadObjects();
}

// The operation stored, its effect's record word at `offset` (after the
// first word) set to `value`, or, with `offset` SIZE_MAX, its reference
// pointed at the effect of `other`; reading it back must be refused.
inline void expectRecordRefused(BRED_OP *(*make)(), size_t offset, uint32_t value, BRED_OP *(*other)() = nullptr)
{
    resetErrorState();
    MEM_PERS_FILE file;
    const int32_t other_id = other != nullptr ? storedAndUnloaded(file, other()) : -1;
    const int32_t id = storedAndUnloaded(file, make());
    auto &effect = file.entities[file.entities[id].refs[4]];
    if (offset == SIZE_MAX)
        effect.refs[0] = file.entities[other_id].refs[4];
    else
        putU32(effect.data.data(), offset, value);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    EXPECT_EQ(loaded, nullptr);
    resetErrorState();
    file.unloadObjects();
    resetErrorState();
}

// The operation stored, its own record word at body offset `offset` set to
// `value`; reading it back must be refused.
inline void expectOpRecordRefused(BRED_OP *op, int32_t offset, uint32_t value)
{
    resetErrorState();
    MEM_PERS_FILE file;
    const int32_t id = storedAndUnloaded(file, op);
    putU32(file.entities[id].data.data(), size_t(offset - 4), value);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    EXPECT_EQ(loaded, nullptr);
    resetErrorState();
    file.unloadObjects();
    resetErrorState();
}
