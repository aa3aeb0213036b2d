#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sm_file.h"
#include "foundation/tests/container_test_support.h"

namespace {

class SmFileTransactionTest : public ContainerTest {
protected:
    void SetUp() override
    {
        ContainerTest::SetUp();
        path = pathOf("t.sm");
        store = std::make_unique<SM_FILE>(&path);
        store->create(20);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        if (store && store->isOpen())
            store->close(FALSE);
        resetErrorState();
        store.reset();
        ContainerTest::TearDown();
    }
    std::string fill(int32_t e, int32_t size, int generation)
    {
        std::string text(size_t(size), '\0');
        for (int32_t i = 0; i < size; ++i)
            text[size_t(i)] = char((e * 31 + generation * 7 + i) & 0xFF);
        return text;
    }

    TY_PATH path;
    std::unique_ptr<SM_FILE> store;
};

struct Step {
    char op;        // c create, d delete, r resize, w write, m commit
    int32_t entity;
    int32_t size;
};

// Clean transactions, each ending in a commit, in which a number is deleted
// and made again inside one transaction and later deleted together with its
// neighbour.
TEST_F(SmFileTransactionTest, ReusedNumberDeletedWithNeighbour)
{
    const Step steps[] = {
        {'c', 1, 2703}, {'d', 1, 0}, {'c', 1, 2615}, {'r', 1, 2559}, {'m', 0, 0},
        {'r', 1, 1173}, {'w', 1, 0}, {'m', 0, 0},
        {'c', 2, 24721}, {'d', 2, 0}, {'m', 0, 0},
        {'w', 1, 0}, {'w', 1, 0}, {'c', 2, 2243}, {'c', 3, 2714}, {'m', 0, 0},
        {'r', 1, 2315}, {'r', 1, 1440}, {'c', 4, 879}, {'d', 3, 0}, {'c', 3, 1619}, {'w', 2, 0}, {'m', 0, 0},
        {'r', 1, 2445}, {'w', 4, 0}, {'c', 5, 224}, {'w', 3, 0}, {'d', 4, 0}, {'d', 3, 0}, {'m', 0, 0},
    };
    std::vector<std::string> model(6);
    std::vector<bool> live(6, false);
    int generation = 0;
    for (const Step &s : steps) {
        ++generation;
        switch (s.op) {
        case 'c': {
            int32_t e = -1;
            store->createEntity(7, s.size, 0, -1, -1, &e);
            ASSERT_EQ(e, s.entity);
            model[size_t(e)] = fill(e, s.size, generation);
            store->writeEntity(e, model[size_t(e)].data());
            live[size_t(e)] = true;
            break;
        }
        case 'd':
            store->deleteEntity(s.entity);
            live[size_t(s.entity)] = false;
            break;
        case 'r':
            store->resizeEntity(s.entity, s.size, 0);
            model[size_t(s.entity)] = fill(s.entity, s.size, generation);
            store->writeEntity(s.entity, model[size_t(s.entity)].data());
            break;
        case 'w':
            model[size_t(s.entity)] = fill(s.entity, int32_t(model[size_t(s.entity)].size()), generation);
            store->writeEntity(s.entity, model[size_t(s.entity)].data());
            break;
        case 'm':
            store->commit();
            break;
        }
        ASSERT_FALSE(errorPending()) << "step " << generation << ": " << errorMessage[errorLevel];
    }
    auto check = [&](const char *when) {
        for (int32_t e = 1; e <= 5; ++e) {
            Boolean present = FALSE;
            int32_t found = 0;
            store->isEntityPresent(e, -1, &present, &found);
            ASSERT_FALSE(errorPending()) << when << " entity " << e << ": " << errorMessage[errorLevel];
            ASSERT_EQ(present != FALSE, live[size_t(e)]) << when << " entity " << e;
            if (!live[size_t(e)])
                continue;
            std::string text(model[size_t(e)].size(), '\0');
            store->readEntity(e, -1, text.data());
            ASSERT_FALSE(errorPending()) << when << " entity " << e << ": " << errorMessage[errorLevel];
            EXPECT_EQ(text, model[size_t(e)]) << when << " entity " << e;
        }
    };
    check("after the last commit");
    store->close(FALSE);
    store = std::make_unique<SM_FILE>(&path);
    store->open(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    check("after reopening");
}

} // namespace
