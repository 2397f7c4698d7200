/*
 * Generates the debug text of Room from its field list.
 */
#include "room.h"

#include "to_string_builder.h"

TESMAR_VALUE_TO_STRING_FROM_FIELDS(Room)
