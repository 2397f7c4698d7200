/*
 * Generates the body of FirebaseOptions::toString from the header's field list.
 */
#include "firebase_options.h"

TESMAR_PLAIN_TO_STRING_FROM_FIELDS(FirebaseOptions)
