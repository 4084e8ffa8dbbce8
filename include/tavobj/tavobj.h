// Everything the library exports: include this one header.
#ifndef TAVOBJ_TAVOBJ_H_
#define TAVOBJ_TAVOBJ_H_

#include "tavobj/platform/types.h"
#include "tavobj/platform/cstring.h"
#include "tavobj/platform/error_codes.h"
#include "tavobj/platform/registry.h"

#endif  // TAVOBJ_TAVOBJ_H_
