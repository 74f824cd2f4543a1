// types.h -- the fixed type table that metas and entries refer to by row.
#ifndef KORVO_KDR_TYPES_H
#define KORVO_KDR_TYPES_H

#include <stdint.h>

#include "korvo/kdr/type_class.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KDR_TYPE_ROWS 31

typedef struct kdr_type_row {
  const char* name;        // metalib type name
  const char* decl_name;   // type used in generated declarations
  const char* sql_name;
  const char* prefix;      // field-name prefix of a single value
  const char* array_prefix;
  int32_t id;              // KDR_TYPE_... (type_class.h)
  int32_t size;            // host size in bytes (0 for union and struct)
  int32_t is_number;       // 1 for the multi-byte number types
} kdr_type_row;

// Row (0..30) of the first type whose name equals name ignoring case, or -1.
int32_t kdr_get_type_by_name(const char* name);
// The record of a row; null when the row is outside 0..30.
const kdr_type_row* kdr_get_type_row(int32_t row);

#ifdef __cplusplus
}
#endif

#endif
