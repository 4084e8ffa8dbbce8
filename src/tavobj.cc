// The shared library is the sum of the layer archives linked whole; this file only gives the
// target a translation unit of its own.
#include "tavobj/tavobj.h"
