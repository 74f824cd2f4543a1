// print.h -- text output: structures as indented text, whole-metalib dumps,
// offset-to-path names and value scanning.
#ifndef KORVO_KDR_PRINT_H
#define KORVO_KDR_PRINT_H

#include <stdint.h>
#include <stdio.h>

#include "korvo/kdr/metalib.h"
#include "korvo/kdr/net.h"

#ifdef __cplusplus
extern "C" {
#endif

// Renders the structure in host as indented text into out (a NUL always
// follows the text). out->len: the buffer size in, the characters written
// out. Version KDR_VERSION_NEWEST means the meta's current version. Errors:
// KDR_ERR_BAD_ARG, KDR_ERR_CUT_VERSION (version below the base version,
// nothing written), KDR_ERR_BAD_REFER (refer count negative or above the
// declared count), KDR_ERR_TOO_DEEP, KDR_ERR_STRING_TOO_LONG (string without
// NUL), KDR_ERR_HOST_NO_SPACE (host data too short for an entry shown, or
// the next element of a structure array starting past the host data: there
// is nothing of it to show, and a runaway count ends there),
// KDR_ERR_BAD_VERSION_INDICATOR (version indicator too low),
// KDR_ERR_NULL_POINTER (an entry flagged pointer, whose values are shown
// from the address it holds, holds none), KDR_ERR_TEXT_NO_SPACE (buffer
// full; a buffer of size 0 is full from the start: out->len 0 on return).
// KDR_ERR_BAD_ARG is for a null meta, out, out->ptr or host pointer, a
// negative out->len or host->len below 1.
int kdr_sprintf(const kdr_meta* meta, kdr_buffer* out, const kdr_buffer* host, int32_t version);
// The same to an open stream; KDR_ERR_FILE_WRITE when a write fails.
int kdr_fprintf(const kdr_meta* meta, FILE* stream, const kdr_buffer* host, int32_t version);

// Writes the whole image (header, macros, groups, metas, entries, indexes);
// nothing for a null lib or stream or an image whose build is not KDR_BUILD.
void kdr_dump_metalib(const kdr_metalib* lib, FILE* stream);
// The same into a file opened for writing as text: KDR_OK,
// KDR_ERR_FILE_OPEN_WRITE or KDR_ERR_BAD_ARG.
int kdr_dump_metalib_file(const kdr_metalib* lib, const char* path);
// Writes one meta of an image as kdr_dump_metalib does, its own lines and
// its entries'; nothing for a null meta or stream or an image whose build is
// not KDR_BUILD.
void kdr_dump_meta(const kdr_meta* meta, FILE* stream);

// The dotted path of the entry at a host offset of the meta, in a static
// buffer: "Unknow" for a null meta or negative offset, "UnKnow" if no entry
// covers the offset. Not safe from several threads at once.
const char* kdr_entry_off_to_path(const kdr_meta* meta, int32_t host_off);

// Parses text into one element of the entry's host storage (host, host_len
// bytes): macro names of the entry's group or the metalib, numbers, date,
// time, datetime and address texts, strings. KDR_OK, or KDR_ERR_BAD_DATA_TYPE
// (type not scannable), KDR_ERR_NO_MACRO (unknown name), KDR_ERR_BAD_DATETIME
// / KDR_ERR_BAD_DATE / KDR_ERR_BAD_TIME / KDR_ERR_BAD_IP (bad value text),
// KDR_ERR_STRING_TOO_LONG, KDR_ERR_HOST_NO_SPACE (host storage too small),
// KDR_ERR_TO_WIDE_FAILED (text not convertible to wide characters),
// KDR_ERR_BAD_ARG.
int kdr_entry_scan_value(const kdr_metalib* lib, const kdr_entry* entry, void* host, int32_t host_len,
                         const char* text);

#ifdef __cplusplus
}
#endif

#endif
