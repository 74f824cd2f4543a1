// type_class.h -- names of the KDR type ids, the classes of types the library
// treats alike, and the version argument that means "the newest".
#ifndef KORVO_KDR_TYPE_CLASS_H
#define KORVO_KDR_TYPE_CLASS_H

#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Type ids of metas and entries (kdr_type_row.id): several rows of the type
// table may share one id ("char" and "tinyint", say). Id 4 is not used.
#define KDR_TYPE_UNION 0
#define KDR_TYPE_STRUCT 1
#define KDR_TYPE_TINYINT 2
#define KDR_TYPE_TINYUINT 3
#define KDR_TYPE_SMALLINT 5
#define KDR_TYPE_SMALLUINT 6
#define KDR_TYPE_INT 7
#define KDR_TYPE_UINT 8
#define KDR_TYPE_LONG 9
#define KDR_TYPE_ULONG 10
#define KDR_TYPE_BIGINT 11
#define KDR_TYPE_BIGUINT 12
#define KDR_TYPE_DATE 13
#define KDR_TYPE_TIME 14
#define KDR_TYPE_DATETIME 15
#define KDR_TYPE_MONEY 16
#define KDR_TYPE_FLOAT 17
#define KDR_TYPE_DOUBLE 18
#define KDR_TYPE_IP 19
#define KDR_TYPE_WCHAR 20
#define KDR_TYPE_STRING 21
#define KDR_TYPE_WSTRING 22
#define KDR_TYPE_VOID 23

// A version argument of 0 stands for the newest version: every entry counts.
#define KDR_VERSION_NEWEST 0

// The newest entry version a conversion at `version` includes.
static inline int32_t kdr_version_limit(int32_t version) {
  return version == KDR_VERSION_NEWEST ? INT32_MAX : version;
}

// Union or struct: an entry of another meta, converted through that meta.
static inline bool kdr_type_is_composite(int32_t type_id) {
  return type_id == KDR_TYPE_UNION || type_id == KDR_TYPE_STRUCT;
}

// The integers that may count an array, select a union member, give a
// length or carry a version: tinyint up to uint (1, 2 and 4 bytes).
static inline bool kdr_type_is_integer_scalar(int32_t type_id) {
  return type_id >= KDR_TYPE_TINYINT && type_id <= KDR_TYPE_UINT;
}

// Narrow or wide NUL-terminated text with a length prefix on the network side.
static inline bool kdr_type_is_string(int32_t type_id) {
  return type_id == KDR_TYPE_STRING || type_id == KDR_TYPE_WSTRING;
}

#ifdef __cplusplus
}
#endif

#endif
