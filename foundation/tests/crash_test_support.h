// What the crash tables share: a container test whose flushes skip the
// system call (a crash simulator still sees each as the barrier it stands
// for), a seeded generator, and the number of seeds to run (a few in the
// suite, LW_CRASH_ROUNDS=<n> by hand).
#pragma once

#include <cstdint>
#include <cstdlib>

#include "foundation/tests/container_test_support.h"
#include "platform/binary_stream.h"

class CrashTableTest : public ContainerTest {
protected:
    void SetUp() override
    {
        ContainerTest::SetUp();
        setDurableSyncs(false);
    }
    void TearDown() override
    {
        setDurableSyncs(true);
        ContainerTest::TearDown();
    }
};

inline uint32_t crashRandomStep(uint32_t *random)
{
    *random = *random * 1103515245u + 12345u;
    return *random >> 8;
}

inline int32_t crashRounds(int32_t suiteRounds)
{
    const char *text = std::getenv("LW_CRASH_ROUNDS");
    const int32_t rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : suiteRounds;
}
