/*
 * Generates the frame's toString() from the field list in the header.
 */
#include "tesmar_video_frame.h"

TESMAR_PLAIN_TO_STRING_FROM_FIELDS(TesmarVideoFrame)
