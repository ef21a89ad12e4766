// Interface of ostrel_benchtitle, the stand-in library of the binding benchmark.
#pragma once

#include "ostrel_declare.h"

#define OSTREL_BENCHTITLE_INTERFACE(CLASS, FUNC, METHOD, CTOR) \
  FUNC(benchtitle, extract_title, Optional<String>, NoError, Arg<"body", String>)

OSTREL_ABI_LIBRARY(benchtitle, OSTREL_BENCHTITLE_INTERFACE)
