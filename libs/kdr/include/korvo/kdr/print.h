// Text output: structures as indented text, whole-metalib dumps, offset-to-path names and value scanning.
#pragma once

#include <cstdint>
#include <cstdio>

#include "korvo/kdr/metalib.h"
#include "korvo/kdr/net.h"

// Renders the structure in host as indented text into out (a NUL always
// follows the text). out->len: the buffer size in, the characters written
// out. Version 0 means the meta's current version. Errors: 100 bad
// arguments, 1 version below the base version (nothing written), 3 refer
// count negative or above the declared count, 4 too deep, 6 string without
// NUL, 7 host data too short, 8 version indicator too low, 61 buffer full.
int kdr_sprintf(const kdr_meta* meta, kdr_buffer* out, const kdr_buffer* host, int32_t version);
// The same to an open stream; 66 when a write fails.
int kdr_fprintf(const kdr_meta* meta, FILE* stream, const kdr_buffer* host, int32_t version);

// Writes the whole image (header, macros, groups, metas, entries, indexes);
// nothing for a null lib or stream or an image whose build is not 8.
void kdr_dump_metalib(const kdr_metalib* lib, FILE* stream);
// The same into a file opened for writing as text: 0, 67 or 100.
int kdr_dump_metalib_file(const kdr_metalib* lib, const char* path);
// Writes one meta of an image as kdr_dump_metalib does, its own lines and
// its entries'; nothing for a null meta or stream or an image whose build is
// not 8.
void kdr_dump_meta(const kdr_meta* meta, FILE* stream);

// The dotted path of the entry at a host offset of the meta, in a static
// buffer: "Unknow" for a null meta or negative offset, "UnKnow" if no entry
// covers the offset. Not safe from several threads at once.
const char* kdr_entry_off_to_path(const kdr_meta* meta, int32_t host_off);

// Parses text into one element of the entry's host storage (host, host_len
// bytes): macro names of the entry's group or the metalib, numbers, date,
// time, datetime and address texts, strings. 0, or 21 (type not scannable),
// 27 (unknown name), 44-47 (bad value text), 6 (string too long), 7 (host
// storage too small), 72 (text not convertible to wide characters), 100.
int kdr_entry_scan_value(const kdr_metalib* lib, const kdr_entry* entry, void* host, int32_t host_len,
                         const char* text);
