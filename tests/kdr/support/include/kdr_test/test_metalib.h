// Test images: empty images to build into, and writable copies of the built-in "tvxapi".
#pragma once

#include <cstdint>
#include <vector>

#include "korvo/kdr/builder.h"
#include "korvo/kdr/metalib.h"

namespace kdr_test {

// An image in 4-byte aligned storage owned by the object.
struct Image {
  std::vector<uint32_t> words;
  kdr_metalib* lib() { return reinterpret_cast<kdr_metalib*>(words.data()); }
};

// Lays out an empty image with room for `metas` metas and 64 macros.
Image make_empty(int32_t metas = 32, int32_t version = 11, const char* name = "testlib");

// A writable copy of the built-in metalib "tvxapi" (27 metas, 46 macros, 5 groups).
Image make_session_lib();

// Adds a meta, failing the current test on error.
void add_meta(kdr_metalib* lib, const char* name, int32_t type_id, std::vector<kdr_entry_def> entries,
              const char* version = nullptr, const char* sizeinfo = nullptr, const char* vi = nullptr);

// An entry definition with the usual fields.
kdr_entry_def entry(const char* name, const char* type, const char* count = nullptr,
                    const char* refer = nullptr);

}  // namespace kdr_test
