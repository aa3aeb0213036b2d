// Stops a test at once when the picture layer left an error pending, with
// the error's code, place and text.
#pragma once

#include <gtest/gtest.h>

#include "foundation/error_slots.h"

#define ASSERT_NO_PICTURE_ERROR() \
    ASSERT_FALSE(errorPending()) << errorCode[errorLevel] << " " << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]
