// The resource module's interface: one C function that finds a resource by type and id.
//
// The module holds data only. Strings are UTF-8 text; dialogs are Qt Designer .ui
// documents; menus, accelerators and the help table are text documents; help panels are
// HTML; bitmaps, icons and pointers are PNG images. Every resource is followed in memory by
// a NUL byte that its size does not count, so a string can be used as a C string.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum QvResourceType {
  QVRT_STRING = 1,
  QVRT_DIALOG = 2,
  QVRT_MENU = 3,
  QVRT_ACCEL = 4,
  QVRT_HELPTABLE = 5,
  QVRT_HELPPANEL = 6,
  QVRT_BITMAP = 7,
  QVRT_ICON = 8,
  QVRT_POINTER = 9,
};

// The bytes of resource (type, id), valid for as long as the module is loaded, with their
// count in *size; null (and *size 0) when the module has no such resource. `size` may be null.
const unsigned char* QvResource(uint32_t type, uint32_t id, uint32_t* size);

#ifdef __cplusplus
}
#endif

// The name under which a loader looks the function up.
#define QV_RESOURCE_SYMBOL "QvResource"
