// The built-in metalib "tvxapi": header values, indexes, macro groups, sizes, its description and its dump.
#include "korvo/session/tvxapi_metalib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korvo/kdr/metalib.h"
#include "korvo/kdr/net.h"
#include "korvo/kdr/print.h"
#include "korvo/session_gen/tvxapi_description.h"

namespace {

// Viewing the image as bytes lets the header test read fields at raw offsets, independent of any
// struct layout.
const uint8_t* image_bytes() { return reinterpret_cast<const uint8_t*>(tvxapi_get_meta()); }

// Width 2 is read as unsigned and any other width as a signed 4-byte value, through memcpy so
// offsets need no alignment. The sign matters for fields expected to be -1, such as the ID at
// offset 4.
int64_t field_at(const uint8_t* base, int32_t off, int32_t width) {
  switch (width) {
    case 2: {
      uint16_t v;
      std::memcpy(&v, base + off, 2);
      return v;
    }
    default: {
      int32_t v;
      std::memcpy(&v, base + off, 4);
      return v;
    }
  }
}

// Records a failure that names the missing meta, and returns null in that case.
const kdr_meta* meta(const char* name) {
  const kdr_meta* m = kdr_get_meta_by_name(tvxapi_get_meta(), name);
  EXPECT_NE(nullptr, m) << name;
  return m;
}

TEST(TvxapiImage, HeaderHoldsTheListedValues) {
  struct Field {
    int32_t off;
    int32_t width;
    int64_t value;
    const char* what;
  };
  const Field fields[] = {
      {0, 2, 726, "magic"},
      {2, 2, 8, "build"},
      {4, 4, -1, "ID"},
      {8, 4, 1, "creation parameter"},
      {12, 4, 31457, "total size"},
      {36, 4, 27, "max metas"},
      {40, 4, 27, "metas"},
      {44, 4, 46, "max macros"},
      {48, 4, 46, "macros"},
      {52, 4, 5, "max groups"},
      {56, 4, 5, "groups"},
      {68, 4, 11, "version"},
      {72, 4, 0, "macro table"},
      {76, 4, 3312, "ID index"},
      {80, 4, 3528, "name index"},
      {84, 4, 4500, "meta index"},
      {88, 4, 4716, "meta area"},
      {92, 4, 29760, "meta area free"},
      {96, 4, 0, "string buffer free bytes"},
      {100, 4, 29760, "string buffer"},
      {104, 4, 30785, "string buffer free"},
      {108, 4, 30785, "group index"},
      {112, 4, 30825, "group area"},
      {116, 4, 468, "group area size"},
      {120, 4, -1, "reserved"},
      {124, 4, -1, "reserved"},
      {128, 4, 0, "reserved"},
  };
  const uint8_t* img = image_bytes();
  for (const Field& f : fields) EXPECT_EQ(f.value, field_at(img, f.off, f.width)) << f.what << " at " << f.off;
  // These are the two gaps between the listed fields: 20 bytes from offset 16 and 8 bytes from
  // offset 60 must all be zero.
  for (int32_t off : {16, 60}) {
    const int32_t n = off == 16 ? 20 : 8;
    for (int32_t k = 0; k < n; ++k) EXPECT_EQ(0, img[off + k]) << "reserved byte " << off + k;
  }
  // Comparing all 32 bytes of the name field also catches stray bytes left after the terminator of
  // "tvxapi".
  char name[32];
  std::memcpy(name, img + 132, 32);
  EXPECT_EQ(0, std::memcmp(name, "tvxapi\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32));
  // The verifier must accept the image at the total size given in its own header.
  EXPECT_EQ(KDR_OK, kdr_verify_metalib_image(img, 31457));
}

// The data compiled into the library is what the description builds today.
TEST(TvxapiImage, IsWhatItsDescriptionBuilds) {
  // The builder fills 32-bit words; only the first 31457 bytes, the header's total size, are
  // compared with the compiled image.
  std::vector<uint32_t> words;
  ASSERT_EQ(KDR_OK, korvo_session_gen::build_tvxapi_image(&words));
  ASSERT_EQ(0, std::memcmp(words.data(), image_bytes(), 31457))
      << "regenerate libs/session/src/tvxapi_metalib_data.cpp (target regen_tvxapi_metalib)";
}

TEST(TvxapiImage, AreasAreExactlyFullAndTextsResolve) {
  const kdr_metalib* lib = tvxapi_get_meta();
  // Meta records lie back to back from the meta area to the string buffer.
  uint32_t ptr = lib->meta_area_ptr;
  int32_t entries = 0;
  for (int32_t i = 0; i < lib->cur_metas; ++i) {
    const kdr_meta* m = kdr_get_meta_by_index(lib, i);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(ptr, m->self_ptr) << m->name;
    EXPECT_EQ(188 + 192 * m->entry_count, m->record_size) << m->name;
    EXPECT_EQ(i, m->meta_idx) << m->name;
    ptr += static_cast<uint32_t>(m->record_size);
    entries += m->entry_count;
  }
  // With 27 records and 104 entries the area is 27 × 188 + 104 × 192 = 25044 bytes, exactly 29760
  // − 4716, so there is no gap or overlap before the string buffer.
  EXPECT_EQ(lib->str_ptr, ptr);
  EXPECT_EQ(104, entries);
  // Every description lies inside the string buffer and ends there.
  const char* begin = kdr_get_string(lib, lib->str_ptr);
  const char* end = kdr_get_string(lib, lib->str_free_ptr);
  // The byte just before the free pointer must be a terminator, so the last string in the buffer
  // is closed.
  EXPECT_EQ(0, end[-1]);
  // A pointer passes when it is KDR_PTR_NONE, or when the string and its terminator both lie
  // between str_ptr and str_free_ptr.
  auto inside = [&](uint32_t p) {
    if (p == KDR_PTR_NONE) return true;
    const char* s = kdr_get_string(lib, p);
    return s >= begin && s + std::strlen(s) < end;
  };
  // Macro descriptions may be absent, but each meta must have one (checked below).
  for (int32_t i = 0; i < lib->cur_macros; ++i) EXPECT_TRUE(inside(kdr_get_macro_by_index(lib, i)->desc_ptr)) << i;
  for (int32_t i = 0; i < lib->cur_metas; ++i) {
    const kdr_meta* m = kdr_get_meta_by_index(lib, i);
    EXPECT_NE(KDR_PTR_NONE, m->desc_ptr) << m->name;
    EXPECT_TRUE(inside(m->desc_ptr)) << m->name;
  }
  EXPECT_STREQ("no longer used", kdr_get_string(lib, meta("TVXSigInfo")->desc_ptr));
}

TEST(TvxapiImage, IndexesAreSorted) {
  const kdr_metalib* lib = tvxapi_get_meta();
  // The index pointers count from the end of the header, not from the start of the image; the same
  // base is used for refer_ptr further down.
  const auto* data = reinterpret_cast<const uint8_t*>(lib) + KDR_HEADER_SIZE;
  const auto* ids = reinterpret_cast<const kdr_id_index*>(data + lib->id_index_ptr);
  const auto* names = reinterpret_cast<const kdr_name_index*>(data + lib->name_index_ptr);
  // Counts how often each meta index appears in either index. Every count must be exactly 1, so
  // each index is a permutation of the 27 metas.
  std::vector<int> seen_id(27), seen_name(27);
  for (int32_t i = 0; i < 27; ++i) {
    ASSERT_TRUE(ids[i].meta_idx >= 0 && ids[i].meta_idx < 27);
    ASSERT_TRUE(names[i].meta_idx >= 0 && names[i].meta_idx < 27);
    ++seen_id[ids[i].meta_idx];
    ++seen_name[names[i].meta_idx];
    EXPECT_EQ(-1, ids[i].id);  // no meta has an ID
    EXPECT_STREQ(kdr_get_meta_by_index(lib, names[i].meta_idx)->name, names[i].name);
    if (i > 0) {
      // All IDs are -1, so this ordering check only needs equal keys to sit together.
      EXPECT_LE(ids[i - 1].id, ids[i].id);
      // Plain byte order: upper-case letters before lower-case ones.
      EXPECT_LT(std::memcmp(names[i - 1].name, names[i].name, 32), 0) << names[i].name;
    }
  }
  EXPECT_EQ(std::vector<int>(27, 1), seen_id);
  EXPECT_EQ(std::vector<int>(27, 1), seen_name);
  EXPECT_STREQ("TPDUBase", names[0].name);
  EXPECT_STREQ("TVXUserToken", names[26].name);
  // Meta index entries: record pointer and size of each meta in stored order.
  const auto* mi = reinterpret_cast<const kdr_meta_index*>(data + lib->meta_index_ptr);
  // Entry i of the meta index must agree with stored meta i's own self pointer and record size.
  for (int32_t i = 0; i < 27; ++i) {
    const kdr_meta* m = kdr_get_meta_by_index(lib, i);
    EXPECT_EQ(m->self_ptr, mi[i].ptr);
    EXPECT_EQ(m->record_size, mi[i].size);
  }
}

TEST(TvxapiImage, MacroGroupsHoldBothSortedArrays) {
  const kdr_metalib* lib = tvxapi_get_meta();
  struct Group {
    const char* name;
    std::vector<int32_t> by_name;
    std::vector<int32_t> by_value;
  };
  // Macro indexes in stored order: TSEC_ENC 0-3, TSEC_AUTH 4-7, lengths 8-25,
  // TPDU_MAGIC 26, TPDU_VERSION 27, TPDU_CMD 28-37, relays 38-40, stops 41-45.
  const Group groups[] = {
      {"TSEC_ENC", {3, 0, 1, 2}, {0, 1, 2, 3}},
      {"TSEC_AUTH", {4, 7, 5, 6}, {4, 5, 6, 7}},
      {"TPDU_CMD", {31, 29, 32, 28, 33, 30, 34, 35, 36, 37}, {28, 29, 30, 31, 32, 33, 34, 35, 36, 37}},
      {"TPDU_RELAY_TYPE", {40, 38, 39}, {38, 39, 40}},
      {"TPDU_STOP_REASON", {45, 44, 41, 42, 43}, {41, 42, 43, 44, 45}},
  };
  ASSERT_EQ(5, kdr_get_macrosgroup_count(lib));
  uint32_t expected_ptr = lib->group_area_ptr;
  // Group records lie back to back: 52 header bytes, then n 4-byte macro indexes by name and n by
  // value. The five groups hold 4 + 4 + 10 + 3 + 5 = 26 members, so they take 5 × 52 + 8 × 26 =
  // 468 bytes, the header's group area size.
  for (int32_t i = 0; i < 5; ++i) {
    const Group& want = groups[i];
    kdr_macrosgroup g{};
    uint32_t ptr = 0;
    ASSERT_TRUE(kdr_get_macrosgroup(lib, i, &g, &ptr));
    EXPECT_STREQ(want.name, g.name);
    const auto n = static_cast<int32_t>(want.by_name.size());
    EXPECT_EQ(n, g.count) << g.name;
    // Count equal to capacity means each group is filled exactly, with no spare slots.
    EXPECT_EQ(n, g.capacity) << g.name;
    EXPECT_EQ(52u, g.by_name_off) << g.name;
    EXPECT_EQ(52u + 4u * n, g.by_value_off) << g.name;
    EXPECT_EQ(expected_ptr, ptr) << g.name;
    expected_ptr += 52u + 8u * n;
    std::vector<int32_t> by_name, by_value;
    for (int32_t k = 0; k < n; ++k) {
      // Here false reads the by-name array and true reads the by-value array.
      by_name.push_back(kdr_macrosgroup_member(lib, ptr, false, k));
      by_value.push_back(kdr_macrosgroup_member(lib, ptr, true, k));
    }
    EXPECT_EQ(want.by_name, by_name) << g.name;
    EXPECT_EQ(want.by_value, by_value) << g.name;
  }
  EXPECT_EQ(lib->group_area_ptr + 468u, expected_ptr);
}

TEST(TvxapiImage, MetasHaveTheDocumentedSizesAndVersions) {
  struct Size {
    const char* name;
    int32_t host;
    int32_t base_version;
    int32_t cur_version;
  };
  const Size sizes[] = {
      {"TPDUBase", 9, 10, 11},
      {"TPDUExtChgSkey", 132, 10, 10},
      {"TPDUExtQueInfo", 8, 10, 10},
      {"TVXGameSig", 52, 10, 10},
      {"TVXSigForS2", 17, 10, 10},
      {"TVXAuthInfo", 198, 10, 10},
      {"TVXUnifiedEncrySig", 114, 10, 10},
      {"TVXUnifiedSig", 136, 10, 10},
      {"TVXUnifiedAuthInfo", 261, 10, 10},
      {"TPDUExtAuthData", 261, 10, 10},
      {"TPDUExtAuthInfo", 269, 10, 11},
      {"TPDUExtIdent", 68, 10, 10},
      {"TPDUExtRelay", 80, 10, 11},
      {"TPDUExtStop", 4, 10, 10},
      {"TPDUExtSyn", 129, 10, 10},
      {"TPDUExtSynAck", 129, 10, 10},
      {"TPDUExt", 269, 10, 11},
      {"TPDUHead", 278, 10, 11},
      {"TPDUFrame", 278, 10, 11},
      {"TPDUSynInfo", 16, 10, 10},
      {"TPDUIdentInfo", 20, 10, 10},
      {"TVXUserIdent", 24, 10, 10},
      {"TPDUEncHead", 4, 11, 11},
      {"TVXBaseGameSig", 44, 10, 10},
      {"TVXUserInfo", 41, 10, 10},
      {"TVXUserToken", 20, 10, 10},
      {"TVXSigInfo", 279, 10, 10},
  };
  // The table must cover all 27 metas, so none escapes the size and version checks.
  ASSERT_EQ(27u, sizeof sizes / sizeof sizes[0]);
  for (const Size& s : sizes) {
    const kdr_meta* m = meta(s.name);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(s.host, kdr_get_meta_size(m)) << s.name;
    EXPECT_EQ(s.base_version, m->base_version) << s.name;
    EXPECT_EQ(s.cur_version, m->cur_version) << s.name;
    EXPECT_EQ(1, m->align) << s.name;
    // Masking checks that the default flag is set, without requiring other flag bits to be clear.
    EXPECT_EQ(KDR_META_DEFAULT, m->flags & KDR_META_DEFAULT) << s.name;
  }
  EXPECT_EQ(3, meta("TPDUExtAuthData")->max_member_id);
  EXPECT_EQ(9, meta("TPDUExt")->max_member_id);
}

// Entry flags as the image documents them: 0x20 on scalars and fixed arrays,
// 0x60 on count fields, 0 on arrays with refer and members of variable size,
// 0x08 or 0x28 on union members.
TEST(TvxapiImage, EntryFlagsFollowTheirKind) {
  const kdr_metalib* lib = tvxapi_get_meta();
  for (int32_t i = 0; i < lib->cur_metas; ++i) {
    const kdr_meta* m = kdr_get_meta_by_index(lib, i);
    const kdr_entry* es = kdr_meta_entries(m);
    for (int32_t k = 0; k < m->entry_count; ++k) {
      const kdr_entry& e = es[k];
      // A null result counts as not nested. A nested meta without the fixed-size flag makes the
      // entry variable.
      const kdr_meta* nested = kdr_get_entry_meta(lib, &e);
      const bool counts = (e.flags & KDR_ENTRY_IS_COUNT) != 0;
      const bool variable = e.refer_width > 0 || (nested && !(nested->flags & KDR_META_FIXED_SIZE)) ||
                            e.type_id == KDR_TYPE_UNION || e.type_id == KDR_TYPE_STRING;
      uint16_t want = variable ? 0 : KDR_ENTRY_FIXED_SIZE;
      // A count field gets fixed-size plus is-count even where it would otherwise be variable.
      // Every member of a union meta also carries has-id.
      if (counts) want = KDR_ENTRY_FIXED_SIZE | KDR_ENTRY_IS_COUNT;
      if (m->type_id == KDR_TYPE_UNION) want |= KDR_ENTRY_HAS_ID;
      EXPECT_EQ(want, e.flags) << m->name << "." << e.name;
      if (counts) {
        // A count field's refer_ptr leads to the entry it counts, and that entry's refer_host_off
        // must name this field's host offset, so the link holds both ways.
        const auto* counted =
            reinterpret_cast<const kdr_entry*>(reinterpret_cast<const uint8_t*>(lib) + KDR_HEADER_SIZE + e.refer_ptr);
        EXPECT_EQ(e.host_off, counted->refer_host_off) << m->name << "." << e.name;
      }
    }
  }
}

// Packed head sizes by Cmd: 9 bytes of TPDUBase plus the packed extension.
TEST(TvxapiImage, HeadsPackToTheDocumentedSizes) {
  const kdr_meta* head = meta("TPDUHead");
  struct Case {
    uint8_t cmd;
    int32_t len_off;  // host offset of the extension's Len field, -1 if none
    int32_t len_width;
    int32_t ext_bytes;  // packed extension with Len 5
  };
  // Each case gives a Cmd, the host offset and width of its extension's Len field, and the packed
  // extension size when Len is 5. For Cmd 6, Len sits 12 bytes into the extension, and 16 + 5 = 21
  // packed bytes make a 30-byte head. Cmd 0, 5 and 200 pack only the 9 base bytes.
  const Case cases[] = {
      {0, -1, 0, 0},          {1, 9 + 2, 2, 4 + 5}, {2, -1, 0, 8},    {4, 9, 4, 4 + 5}, {5, -1, 0, 0},
      {6, 9 + 12, 4, 16 + 5}, {7, -1, 0, 4},        {8, 9, 1, 1 + 5}, {9, 9, 1, 1 + 5}, {200, -1, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> host(278, 0), net(512, 0xEE), back(278, 0);
    host[0] = 85;
    host[1] = 11;
    host[2] = c.cmd;
    if (c.len_off >= 0) host[c.len_off] = 5;  // little-endian low byte
    kdr_buffer n{net.data(), 512}, h{host.data(), 278};
    ASSERT_EQ(KDR_OK, kdr_hton(head, &n, &h, 11)) << int(c.cmd);
    EXPECT_EQ(9 + c.ext_bytes, n.len) << int(c.cmd);
    // Byte 3 of the packed output must hold the total packed head length, the same value as n.len.
    EXPECT_EQ(9 + c.ext_bytes, net[3]) << "HeadLen of cmd " << int(c.cmd);
    kdr_buffer in{net.data(), n.len}, out{back.data(), 278};
    // Unpacking exactly the packed bytes must succeed, and must report the same length the packer
    // produced.
    ASSERT_EQ(KDR_OK, kdr_ntoh(head, &out, &in, 11)) << int(c.cmd);
    EXPECT_EQ(n.len, in.len) << int(c.cmd);
  }
  // AUTH: 8 + the packed 0x82 signature (4 + 1 + 3 + 1 + 2).
  std::vector<uint8_t> host(278, 0), net(512);
  host[0] = 85;
  host[1] = 11;
  host[2] = 3;
  host[9 + 4] = 1;        // AuthType TSEC_AUTH_VXV1
  host[9 + 8 + 4] = 3;    // SignLen
  host[9 + 8 + 133] = 2;  // Sign2Len
  kdr_buffer n{net.data(), 512}, h{host.data(), 278};
  ASSERT_EQ(KDR_OK, kdr_hton(head, &n, &h, 11));
  // 9 base bytes + 8 + the 11-byte signature = 28.
  EXPECT_EQ(9 + 8 + 11, n.len);
  // A Version field of 10 drops EncHeadLen: the indicator limits TPDUBase only.
  n = {net.data(), 512};
  h = {host.data(), 278};
  host[1] = 10;
  ASSERT_EQ(KDR_OK, kdr_hton(head, &n, &h, 11));
  // Version 10 in the data removes one base byte: 8 + 8 + 11 = 27, and byte 3 reports the same.
  EXPECT_EQ(8 + 8 + 11, n.len);
  EXPECT_EQ(8 + 8 + 11, net[3]);
  // Packed at version 10, the extension has no EncMethod either.
  n = {net.data(), 512};
  h = {host.data(), 278};
  // Passing 10 instead of 11 as the version limit removes 4 more bytes from the extension: 8 + 4 +
  // 11 = 23.
  ASSERT_EQ(KDR_OK, kdr_hton(head, &n, &h, 10));
  EXPECT_EQ(8 + 4 + 11, n.len);
  EXPECT_EQ(8 + 4 + 11, net[3]);
}

// A missing or unreadable file yields an empty string, which the dump test rejects.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Splits on newlines and drops them; a trailing newline adds no empty last line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

TEST(TvxapiImage, DumpMatchesTheReviewedText) {
  // kdr_dump_metalib writes to a FILE*, so the dump goes to a temporary file that is rewound and
  // read back in 4096-byte pieces.
  FILE* fp = std::tmpfile();
  ASSERT_NE(nullptr, fp);
  kdr_dump_metalib(tvxapi_get_meta(), fp);
  std::rewind(fp);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) text.append(buf, n);
  std::fclose(fp);
  const std::string expected = read_file(KDR_TEST_DATA_DIR "/tvxapi_dump.txt");
  ASSERT_FALSE(expected.empty());
  const std::vector<std::string> got = lines_of(text), want = lines_of(expected);
  // Comparing line by line first names the first differing line (counted from 1). The line-count
  // and whole-text checks then catch extra lines, line endings or a missing final newline.
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    ASSERT_EQ(want[i], got[i]) << "line " << i + 1;
  }
  EXPECT_EQ(want.size(), got.size());
  EXPECT_EQ(expected, text);
}

}  // namespace
