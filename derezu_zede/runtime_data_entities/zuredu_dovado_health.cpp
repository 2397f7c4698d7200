/*
 * Builds the sample's text from the field list in the header.
 */
#include "zuredu_dovado_health.h"

TESMAR_VALUE_TO_STRING_FROM_FIELDS(ZureduDovadoHealth)
