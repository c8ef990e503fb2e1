/*
 * Gives the summer-time flag its storage, starting as not summer time.
 */
#include "moment/summer.h"

uint8_t SummerOn = 0;
