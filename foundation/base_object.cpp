/*
 * Constructor and destructor kept out of line, each merely opening a CALL_GUARD.
 */
#include "foundation/base_object.h"

#include "foundation/error_slots.h"

BASE_OBJECT::BASE_OBJECT() { CALL_GUARD guard; }

BASE_OBJECT::~BASE_OBJECT() { CALL_GUARD guard; }
