// Test images: empty images to build into, and writable copies of the built-in "tvxapi".
#include "kdr_test/test_metalib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "korvo/session/tvxapi_metalib.h"

namespace kdr_test {

// The size comes from kdr_metalib_size_needed and is rounded up to whole 32-bit words, so the
// image starts 4-byte aligned. Each meta slot gets room for 16 entries.
Image make_empty(int32_t metas, int32_t version, const char* name) {
  Image img;
  kdr_metalib_params p{};
  p.id = -1;
  p.param = 1;
  p.max_metas = metas;
  p.max_macros = 64;
  p.max_groups = 8;
  p.meta_area_size = metas * (KDR_META_HEAD_SIZE + 16 * KDR_ENTRY_SIZE);
  p.string_size = 4096;
  p.group_area_size = 1024;
  p.version = version;
  p.name = name;
  p.total_size = kdr_metalib_size_needed(&p);
  img.words.resize(static_cast<size_t>(p.total_size + 3) / 4);
  EXPECT_EQ(KDR_OK, kdr_init_metalib(img.words.data(), &p));
  return img;
}

kdr_entry_def entry(const char* name, const char* type, const char* count, const char* refer) {
  kdr_entry_def d{};
  d.name = name;
  d.type = type;
  d.count = count;
  d.refer = refer;
  return d;
}

// A failing ASSERT_EQ returns from this helper only, and the caller keeps running.
void add_meta(kdr_metalib* lib, const char* name, int32_t type_id, std::vector<kdr_entry_def> entries,
              const char* version, const char* sizeinfo, const char* vi) {
  kdr_meta_def m{};
  m.name = name;
  m.type_id = type_id;
  m.version = version;
  m.sizeinfo = sizeinfo;
  m.versionindicator = vi;
  m.entries = entries.data();
  m.entry_count = static_cast<int32_t>(entries.size());
  ASSERT_EQ(KDR_OK, kdr_add_meta(lib, &m)) << name;
}

// The built-in image is copied byte for byte, using its own size field, into aligned storage that
// the test owns and may change.
Image make_session_lib() {
  const kdr_metalib* builtin = tvxapi_get_meta();
  Image img;
  img.words.resize(static_cast<size_t>(builtin->size + 3) / 4);
  std::memcpy(img.words.data(), builtin, static_cast<size_t>(builtin->size));
  return img;
}

}  // namespace kdr_test
