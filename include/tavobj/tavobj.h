// Everything the library exports: include this one header.
#ifndef TAVOBJ_TAVOBJ_H_
#define TAVOBJ_TAVOBJ_H_

#include "tavobj/platform/types.h"
#include "tavobj/platform/cstring.h"
#include "tavobj/platform/object.h"
#include "tavobj/platform/object_list.h"
#include "tavobj/platform/file.h"
#include "tavobj/platform/archive.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/resource.h"
#include "tavobj/platform/host_ui.h"
#include "tavobj/platform/tick.h"
#include "tavobj/platform/component.h"
#include "tavobj/platform/shell_link.h"
#include "tavobj/platform/text_measure.h"
#include "tavobj/platform/handle.h"
#include "tavobj/platform/process.h"
#include "tavobj/platform/message_queue.h"
#include "tavobj/platform/dialog.h"

#include "tavobj/module.h"
#include "tavobj/string_ext.h"
#include "tavobj/path_spec.h"
#include "tavobj/platform/error_codes.h"
#include "tavobj/platform/registry.h"
#include "tavobj/platform/broadcast.h"
#include "tavobj/registry_key.h"
#include "tavobj/engine/zeldb.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_lock.h"
#include "tavobj/zel_recordset.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_bookmark.h"

#endif  // TAVOBJ_TAVOBJ_H_
