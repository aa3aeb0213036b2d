/*
 * Checks that key queries follow the installed source, key by key and at each change, and that
 * without one no key counts as down; the local source is removed before it goes out of scope.
 */
#include <gtest/gtest.h>

#include "platform/key_state.h"

TEST(KeyStateTest, NoSourceHoldsNoKeyAndAnInstalledSourceAnswersPerKey)
{
    installKeyStateSource(nullptr);
    EXPECT_FALSE(isKeyDown(KEY_STATE_KEY::SHIFT));
    FIXED_KEY_STATE keys;
    installKeyStateSource(&keys);
    keys.setKey(KEY_STATE_KEY::ALT, true);
    keys.setKey(KEY_STATE_KEY::CAPS_LOCK, true);
    EXPECT_FALSE(isKeyDown(KEY_STATE_KEY::SHIFT));
    EXPECT_TRUE(isKeyDown(KEY_STATE_KEY::ALT));
    EXPECT_TRUE(isKeyDown(KEY_STATE_KEY::CAPS_LOCK));
    keys.setKey(KEY_STATE_KEY::ALT, false);
    EXPECT_FALSE(isKeyDown(KEY_STATE_KEY::ALT));
    installKeyStateSource(nullptr);
    EXPECT_FALSE(isKeyDown(KEY_STATE_KEY::CAPS_LOCK));
}
