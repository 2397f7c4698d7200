/*
 * Supplies the text form of a membership from its field list.
 */
#include "user_to_room_relation.h"

TESMAR_VALUE_TO_STRING_FROM_FIELDS(UserToRoomRelation)
