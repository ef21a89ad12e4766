// Host binding of libostrel_clock: strictly increasing clock values over a time source.
#pragma once

#include "OstrelBinding/ostrel_clock_calls.h"
