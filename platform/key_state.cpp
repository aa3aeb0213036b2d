/*
 * Holds one process-wide source pointer; key queries go straight to it and answer false while it
 * is null.
 */
#include "platform/key_state.h"

namespace {
KEY_STATE_SOURCE *installedKeySource = nullptr;
}

void installKeyStateSource(KEY_STATE_SOURCE *source) { installedKeySource = source; }

KEY_STATE_SOURCE *currentKeyStateSource() { return installedKeySource; }

bool isKeyDown(KEY_STATE_KEY key) { return installedKeySource != nullptr ? installedKeySource->isKeyDown(key) : false; }
