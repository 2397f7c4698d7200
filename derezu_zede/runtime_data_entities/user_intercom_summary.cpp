/*
 * Generates the text form of UserIntercomSummary from its field list.
 */
#include "user_intercom_summary.h"

#include "to_string_builder.h"

TESMAR_VALUE_TO_STRING_FROM_FIELDS(UserIntercomSummary)
