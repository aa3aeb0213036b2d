/*
 * Gives COleServerItem its run-time class record, with CCmdTarget as base.
 */
#include "app/afx/afx_ole_server.h"

IMPLEMENT_DYNAMIC(COleServerItem, CCmdTarget)
