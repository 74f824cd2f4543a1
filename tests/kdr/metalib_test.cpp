// Metalib images: creation, building, lookups, paths, macros, errors, files and load-time checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kdr_test/test_metalib.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/metalib.h"
#include "korvo/kdr/types.h"

using kdr_test::add_meta;
using kdr_test::entry;

namespace {

// Builds a per-test file path in gtest's temp directory, so tests with different names never share
// a file.
std::string temp_path(const char* name) {
  return std::string(::testing::TempDir()) + "kdr_" + name + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Copies the whole image, whose length is stored in its own size field, so images can be compared
// byte for byte or written to disk.
std::vector<uint8_t> image_bytes(const kdr_metalib* lib) {
  const auto* p = reinterpret_cast<const uint8_t*>(lib);
  return std::vector<uint8_t>(p, p + lib->size);
}

// Writes the bytes verbatim in binary mode; an empty vector yields the empty file that
// LoadFailures uses.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Records a failure naming the meta when it is absent, but still returns the null result to the
// caller.
const kdr_meta* meta(const kdr_metalib* lib, const char* name) {
  const kdr_meta* m = kdr_get_meta_by_name(lib, name);
  EXPECT_NE(nullptr, m) << name;
  return m;
}

// ---- creation ----

TEST(MetalibInit, LaysOutAreasInOrder) {
  kdr_metalib_params p{};
  p.id = 7;
  p.param = 1;
  p.max_metas = 3;
  p.max_macros = 2;
  p.max_groups = 1;
  p.meta_area_size = 1000;
  p.string_size = 101;
  p.group_area_size = 60;
  p.version = 5;
  p.name = "a_name_that_is_much_longer_than_thirty_one_characters";
  // The total is exactly what the areas need: the 164-byte header, 52 bytes of indexes per meta,
  // 72 per macro, 8 per group index entry, then the meta area, strings and group area, 1633 bytes
  // in all.
  p.total_size = 164 + 52 * 3 + 72 * 2 + 8 + 1000 + 101 + 60;
  // Filling with 0xAA bytes means every field checked below must have been written by
  // kdr_init_metalib and not left from a zeroed buffer. The uint32 vector supplies the 4-byte
  // alignment that init demands.
  std::vector<uint32_t> buf(static_cast<size_t>(p.total_size + 3) / 4, 0xAAAAAAAAu);
  ASSERT_EQ(KDR_OK, kdr_init_metalib(buf.data(), &p));
  const auto* lib = reinterpret_cast<const kdr_metalib*>(buf.data());
  EXPECT_EQ(726, lib->magic);
  EXPECT_EQ(8, lib->build);
  EXPECT_EQ(p.total_size, kdr_metalib_size(lib));
  EXPECT_EQ(5, kdr_metalib_version(lib));
  // The 53-character name is cut to 31 characters.
  EXPECT_EQ(31u, std::strlen(kdr_metalib_name(lib)));
  EXPECT_EQ(0u, lib->macro_ptr);
  // Area offsets count from the end of the header. Macros start at 0 and take 2 × 72 = 144 bytes,
  // so the ID index begins at 144. Three metas at 8 bytes each put the name index at 168, 3 × 36
  // put the meta index at 276, and 3 × 8 put the meta area at 300.
  EXPECT_EQ(144u, lib->id_index_ptr);
  EXPECT_EQ(144u + 24, lib->name_index_ptr);
  EXPECT_EQ(168u + 108, lib->meta_index_ptr);
  EXPECT_EQ(276u + 24, lib->meta_area_ptr);
  EXPECT_EQ(lib->meta_area_ptr, lib->meta_free_ptr);
  // The 1000-byte meta area ends at 1300, where strings begin. The 101 string bytes end at 1401,
  // and the single 8-byte group index entry puts the group area at 1409.
  EXPECT_EQ(1300u, lib->str_ptr);
  EXPECT_EQ(101, lib->str_free_bytes);
  EXPECT_EQ(1401u, lib->group_index_ptr);
  EXPECT_EQ(1409u, lib->group_area_ptr);
  EXPECT_EQ(-1, lib->reserved3);
  EXPECT_EQ(-1, lib->reserved4);
  EXPECT_EQ(0, lib->cur_metas);
  // An empty image is a sound image.
  EXPECT_EQ(KDR_OK, kdr_verify_metalib_image(lib, static_cast<size_t>(lib->size)));
}

TEST(MetalibInit, RejectsImpossibleParameters) {
  // The good parameters fit easily in the 4096-byte buffer, and each case below changes one field
  // of them.
  kdr_metalib_params good{};
  good.max_metas = 1;
  good.max_macros = 1;
  good.total_size = 4096;
  std::vector<uint32_t> buf(1024);
  struct Case {
    const char* what;
    void (*change)(kdr_metalib_params*);
  };
  const Case cases[] = {
      {"no macros and no metas", [](kdr_metalib_params* p) { p->max_macros = p->max_metas = 0; }},
      {"negative meta area", [](kdr_metalib_params* p) { p->meta_area_size = -1; }},
      {"negative string buffer", [](kdr_metalib_params* p) { p->string_size = -4; }},
      {"areas exceed the total", [](kdr_metalib_params* p) { p->meta_area_size = 4096; }},
      {"header alone exceeds the total", [](kdr_metalib_params* p) { p->total_size = 100; }},
  };
  // Each case starts from a fresh copy of good, so only its one change can cause the rejection.
  for (const Case& c : cases) {
    kdr_metalib_params p = good;
    c.change(&p);
    EXPECT_EQ(KDR_ERR_BAD_LIB_PARAMS, kdr_init_metalib(buf.data(), &p)) << c.what;
  }
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_init_metalib(nullptr, &good));
  // A buffer one byte off 4-byte alignment is refused as a bad argument instead of being laid out.
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_init_metalib(reinterpret_cast<uint8_t*>(buf.data()) + 1, &good));
}

TEST(MetalibInit, SizeNeededIsTheSmallestTotalThatLaysOut) {
  kdr_metalib_params p{};
  p.max_metas = 2;
  p.max_macros = 3;
  p.max_groups = 1;
  p.meta_area_size = 100;
  p.string_size = 40;
  p.group_area_size = 60;
  // The same per-item sizes apply here: 52 per meta, 72 per macro and 8 per group, plus the three
  // areas and the header.
  const int32_t need = kdr_metalib_size_needed(&p);
  EXPECT_EQ(KDR_HEADER_SIZE + 52 * 2 + 72 * 3 + 8 * 1 + 100 + 40 + 60, need);
  std::vector<uint32_t> buf(static_cast<size_t>(need + 3) / 4);
  p.total_size = need;
  EXPECT_EQ(KDR_OK, kdr_init_metalib(buf.data(), &p));
  // One byte less than the result no longer lays out, so the result is the minimum.
  p.total_size = need - 1;
  EXPECT_EQ(KDR_ERR_BAD_LIB_PARAMS, kdr_init_metalib(buf.data(), &p));
  // INT32_MAX plus the other areas would overflow a 32-bit size, and this is reported as -1
  // instead of wrapping.
  p.string_size = INT32_MAX;
  EXPECT_EQ(-1, kdr_metalib_size_needed(&p)) << "past INT32_MAX";
  p.string_size = -1;
  EXPECT_EQ(-1, kdr_metalib_size_needed(&p));
  EXPECT_EQ(-1, kdr_metalib_size_needed(nullptr));
}

// ---- building: the session layouts come out with the documented sizes ----

TEST(MetalibBuild, SessionLayoutsHaveDocumentedSizes) {
  // The session library is a fixed fixture built by kdr_test; its counts and sizes are checked
  // against known values.
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_metalib* lib = img.lib();
  EXPECT_EQ(27, lib->cur_metas);
  EXPECT_EQ(46, lib->cur_macros);
  EXPECT_EQ(5, lib->cur_groups);
  struct Size {
    const char* name;
    int32_t host;
  };
  const Size sizes[] = {{"TPDUBase", 9},        {"TPDUHead", 278},           {"TPDUExt", 269},
                        {"TPDUExtAuthData", 261}, {"TVXAuthInfo", 198},       {"TVXGameSig", 52},
                        {"TVXSigForS2", 17},     {"TVXUnifiedSig", 136},      {"TVXUnifiedEncrySig", 114},
                        {"TPDUSynInfo", 16},     {"TPDUIdentInfo", 20},       {"TVXUserIdent", 24},
                        {"TPDUEncHead", 4}};
  // Each size is the host size that kdr_get_meta_size gives for the named meta.
  for (const Size& s : sizes) EXPECT_EQ(s.host, kdr_get_meta_size(meta(lib, s.name))) << s.name;

  const kdr_meta* base = meta(lib, "TPDUBase");
  // TPDUBase carries a one-byte version indicator at network offset 1, and its versions run from
  // 10 to 11.
  EXPECT_EQ(10, base->base_version);
  EXPECT_EQ(11, base->cur_version);
  EXPECT_EQ(1, base->vi_width);
  EXPECT_EQ(1, base->vi_net_off);
  EXPECT_EQ(5, kdr_get_entry_by_name(base, "BodyLen")->net_off);
  EXPECT_EQ(0x20, kdr_get_entry_by_name(base, "Magic")->flags);
  const kdr_meta* head = meta(lib, "TPDUHead");
  EXPECT_EQ(3, head->st_net_off);
  EXPECT_EQ(1, head->st_width);
  // A type row of -1 is also what kdr_resolve_sizeinfo_path gives for a field path, unlike a
  // prefix type name.
  EXPECT_EQ(-1, head->st_type_row);
  const kdr_entry* ext = kdr_get_entry_by_name(head, "Ext");
  // The Ext union picks its member from a one-byte selector at host offset 2 of TPDUHead.
  EXPECT_EQ(2, ext->select_host_off);
  EXPECT_EQ(1, ext->select_width);
  const kdr_meta* union_meta = kdr_get_entry_meta(lib, ext);
  EXPECT_EQ(9, union_meta->max_member_id);
  EXPECT_EQ(0x28, kdr_get_entry_by_name(union_meta, "QueInfo")->flags);
  EXPECT_EQ(0x08, kdr_get_entry_by_name(union_meta, "AuthInfo")->flags);
  // The count field knows its array, the array its count field.
  const kdr_meta* syn = meta(lib, "TPDUExtSyn");
  const kdr_entry* len = kdr_get_entry_by_name(syn, "Len");
  const kdr_entry* data = kdr_get_entry_by_name(syn, "EncryptSynInfo");
  EXPECT_EQ(0x60, len->flags);
  EXPECT_EQ(0x00, data->flags);
  EXPECT_EQ(1, data->refer_width);
  EXPECT_EQ(0, data->refer_host_off);
  // refer_ptr is the offset of the Len entry record, measured from the end of the 164-byte header
  // like every other image offset.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(len) - reinterpret_cast<const uint8_t*>(lib) - 164,
            static_cast<int64_t>(data->refer_ptr));
  // TPDUFrame ends in an open array, which is flagged on the meta itself.
  EXPECT_EQ(KDR_META_OPEN_ARRAY, meta(lib, "TPDUFrame")->flags & KDR_META_OPEN_ARRAY);
  EXPECT_EQ(KDR_OK, kdr_verify_metalib_image(lib, static_cast<size_t>(lib->size)));
}

TEST(MetalibBuild, SessionHeaderHasDocumentedLayout) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_metalib* lib = img.lib();
  EXPECT_EQ(31457, lib->size);
  EXPECT_EQ(1, lib->param);
  EXPECT_EQ(-1, lib->id);
  EXPECT_EQ(11, lib->version);
  // 46 macros × 72 bytes = 3312 reach the ID index. For 27 metas, 8 bytes each end it at 3528, 36
  // each bring the name index to 4500, and 8 each bring the meta index to 4716.
  EXPECT_EQ(3312u, lib->id_index_ptr);
  EXPECT_EQ(3528u, lib->name_index_ptr);
  EXPECT_EQ(4500u, lib->meta_index_ptr);
  EXPECT_EQ(4716u, lib->meta_area_ptr);
  EXPECT_EQ(29760u, lib->meta_free_ptr);  // the meta area is exactly full
  EXPECT_EQ(29760u, lib->str_ptr);
  // Strings take 30785 − 29760 = 1025 bytes, and 5 groups × 8 put the group area at 30825. Its 468
  // bytes end at 31293, and adding the 164-byte header gives the whole size of 31457, so no area
  // has slack.
  EXPECT_EQ(30785u, lib->group_index_ptr);
  EXPECT_EQ(30825u, lib->group_area_ptr);
  EXPECT_EQ(468, lib->group_area_size);
  int32_t group_bytes = 0;
  for (int32_t i = 0; i < 5; ++i) {
    kdr_macrosgroup g{};
    ASSERT_TRUE(kdr_get_macrosgroup(lib, i, &g, nullptr));
    // Each group record takes 52 bytes plus 8 per member, and together they must fill the whole
    // group area.
    group_bytes += 52 + 8 * g.count;
  }
  EXPECT_EQ(468, group_bytes);
  EXPECT_EQ(3, meta(lib, "TPDUExtAuthData")->max_member_id);
  for (const char* name : {"TPDUBase", "TPDUExtAuthInfo", "TPDUExtRelay", "TPDUExt", "TPDUHead", "TPDUFrame",
                           "TPDUEncHead"}) {
    EXPECT_EQ(11, meta(lib, name)->cur_version) << name;
  }
  EXPECT_EQ(10, meta(lib, "TVXSigInfo")->cur_version);
}

TEST(MetalibBuild, RejectsBadDefinitions) {
  kdr_test::Image img = kdr_test::make_empty();
  kdr_metalib* lib = img.lib();
  // Inner gives the duplicate-name check at the end an existing meta to clash with.
  add_meta(lib, "Inner", KDR_TYPE_STRUCT, {entry("A", "int"), entry("B", "short")});
  struct Case {
    const char* what;
    std::vector<kdr_entry_def> entries;
    int expected;
  };
  // A selector is only valid on a union entry, so naming one on an int entry is rejected.
  kdr_entry_def no_select = entry("U", "int");
  no_select.select = "A";
  kdr_entry_def bad_refer = entry("Arr", "int", "4", "Nope");
  // A count of "0" makes an open array, which needs a refer field to give its length.
  kdr_entry_def open_no_refer = entry("Arr", "int", "0");
  kdr_entry_def refer_to_array = entry("Arr2", "int", "4", "Arr");
  const Case cases[] = {
      {"unknown type", {entry("A", "nosuchtype")}, KDR_ERR_ENTRY_BAD_TYPE},
      {"select on a non-union entry", {entry("A", "int"), no_select}, KDR_ERR_ENTRY_BAD_SELECT},
      {"refer to a missing field", {bad_refer}, KDR_ERR_ENTRY_BAD_REFER},
      {"refer to an array", {entry("Arr", "int", "4"), refer_to_array}, KDR_ERR_ENTRY_BAD_REFER},
      {"open array without refer", {open_no_refer}, KDR_ERR_VARARRAY_NO_REFER},
      {"unknown count macro", {entry("A", "int", "NO_SUCH_MACRO")}, KDR_ERR_ENTRY_BAD_COUNT},
      {"duplicate entry names", {entry("A", "int"), entry("A", "int")}, KDR_ERR_META_NAME_CONFLICT},
  };
  // These snapshots show that the failures below add no meta and use no string space.
  const int32_t before = lib->cur_metas;
  const uint32_t strings = lib->str_free_ptr;
  for (const Case& c : cases) {
    kdr_meta_def d{};
    d.name = "Outer";
    d.type_id = KDR_TYPE_STRUCT;
    d.entries = c.entries.data();
    d.entry_count = static_cast<int32_t>(c.entries.size());
    // Every definition is named Outer; each one fails, so the name is never taken and the next
    // case can reuse it.
    EXPECT_EQ(c.expected, kdr_add_meta(lib, &d)) << c.what;
  }
  // Union members share their bytes, so none can count another.
  kdr_entry_def counted = entry("Arr", "int", "4", "A");
  const kdr_entry_def members[] = {entry("A", "int"), counted};
  kdr_meta_def u{};
  u.name = "Outer";
  u.type_id = KDR_TYPE_UNION;
  u.entries = members;
  u.entry_count = 2;
  EXPECT_EQ(KDR_ERR_ENTRY_BAD_REFER, kdr_add_meta(lib, &u));
  // After eight rejected definitions, the meta count and the string free pointer are unchanged, so
  // a failed add leaves no strings behind.
  EXPECT_EQ(before, lib->cur_metas);
  EXPECT_EQ(strings, lib->str_free_ptr);
  kdr_meta_def dup{};
  dup.name = "Inner";
  dup.type_id = KDR_TYPE_STRUCT;
  kdr_entry_def a = entry("A", "int");
  dup.entries = &a;
  dup.entry_count = 1;
  // A new meta may not reuse the name Inner already holds.
  EXPECT_EQ(KDR_ERR_META_NAME_CONFLICT, kdr_add_meta(lib, &dup));
  dup.entry_count = 0;
  dup.name = "Empty";
  // A meta with no entries is refused even under a fresh name.
  EXPECT_EQ(KDR_ERR_META_NO_MEMBER, kdr_add_meta(lib, &dup));
}

TEST(MetalibBuild, MacroTableLimits) {
  kdr_test::Image img = kdr_test::make_empty();
  kdr_metalib* lib = img.lib();
  // Sixty-four macros fill the empty library's macro table, so the 65th is refused.
  for (int i = 0; i < 64; ++i) {
    const std::string name = "M" + std::to_string(i);
    ASSERT_EQ(KDR_OK, kdr_add_macro(lib, name.c_str(), i, nullptr));
  }
  EXPECT_EQ(KDR_ERR_TOO_MANY_MACROS, kdr_add_macro(lib, "ONE_MORE", 1, nullptr));
  const char* missing[] = {"M1", "NOPE"};
  // Every member of a group must already be a macro; one missing name fails the whole group.
  EXPECT_EQ(KDR_ERR_NO_MACRO, kdr_add_macrosgroup(lib, "G", nullptr, missing, 2));
}

// ---- lookups ----

TEST(MetalibLookup, MetaByNameIsCaseSensitiveAndMatchesLinearScan) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_metalib* lib = img.lib();
  // The indexed lookup and the linear scan must agree on every name, and each meta must lead back
  // to its library.
  for (const char* name : {"TPDUHead", "TPDUFrame", "TVXSigInfo", "TPDUBase", "TVXUserToken"}) {
    const kdr_meta* m = kdr_get_meta_by_name(lib, name);
    ASSERT_NE(nullptr, m) << name;
    EXPECT_STREQ(name, m->name);
    EXPECT_EQ(m, kdr_get_meta_by_name_linear(lib, name));
    EXPECT_EQ(lib, kdr_get_metalib_of_meta(m));
  }
  // Lookup compares exactly, so a lower-case spelling or an extra suffix finds nothing.
  EXPECT_EQ(nullptr, kdr_get_meta_by_name(lib, "tpduhead"));
  EXPECT_EQ(nullptr, kdr_get_meta_by_name_linear(lib, "tpduhead"));
  EXPECT_EQ(nullptr, kdr_get_meta_by_name(lib, "TPDUHeadX"));
  EXPECT_EQ(nullptr, kdr_get_meta_by_name(nullptr, "TPDUHead"));
  EXPECT_EQ(nullptr, kdr_get_meta_by_name(lib, nullptr));
}

TEST(MetalibLookup, MetaById) {
  kdr_test::Image img = kdr_test::make_empty();
  kdr_metalib* lib = img.lib();
  // IDs are added out of order, with -1 among them.
  for (const char* id : {"30", "10", "-1", "20"}) {
    kdr_entry_def a = entry("A", "int");
    kdr_meta_def d{};
    const std::string name = std::string("M") + id;
    d.name = name.c_str();
    d.type_id = KDR_TYPE_STRUCT;
    d.id = id;
    d.entries = &a;
    d.entry_count = 1;
    ASSERT_EQ(KDR_OK, kdr_add_meta(lib, &d));
  }
  EXPECT_STREQ("M10", kdr_get_meta_by_id(lib, 10)->name);
  EXPECT_STREQ("M20", kdr_get_meta_by_id(lib, 20)->name);
  EXPECT_STREQ("M30", kdr_get_meta_by_id(lib, 30)->name);
  EXPECT_EQ(nullptr, kdr_get_meta_by_id(lib, 15));
  // A meta whose ID is -1 is not found by ID, so -1 acts as having no ID.
  EXPECT_EQ(nullptr, kdr_get_meta_by_id(lib, -1));
  EXPECT_EQ(nullptr, kdr_get_meta_by_id(nullptr, 10));
}

TEST(MetalibLookup, UnionMemberSelection) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_meta* ext = meta(img.lib(), "TPDUExt");
  struct Case {
    int32_t value;
    int32_t index;
  };
  // Value 5 matches no member, so the members for 6, 7 and 9 sit at indexes 4, 5 and 7. Values
  // outside every range (0, 10 and -7) fail.
  for (Case c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{5, -1}, Case{6, 4}, Case{7, 5}, Case{9, 7},
                 Case{0, -1}, Case{10, -1}, Case{-7, -1}}) {
    int32_t idx = 99;
    // Success returns 0 and failure -1, and a failure still writes -1 into idx, replacing the 99.
    EXPECT_EQ(c.index >= 0 ? 0 : -1, kdr_select_member(&idx, ext, c.value)) << c.value;
    EXPECT_EQ(c.index, idx) << c.value;
  }
}

TEST(MetalibLookup, UnionFallbackAndLargeUnions) {
  kdr_test::Image img = kdr_test::make_empty();
  kdr_metalib* lib = img.lib();
  // A first member without an ID range catches every unmatched value.
  kdr_entry_def plain = entry("Plain", "int");
  kdr_entry_def ranged = entry("Ranged", "short");
  ranged.minid = "10";
  ranged.maxid = "20";
  add_meta(lib, "WithDefault", KDR_TYPE_UNION, {plain, ranged});
  int32_t idx = -5;
  const kdr_meta* u = kdr_get_meta_by_name(lib, "WithDefault");
  // 15 lies in Ranged's 10..20, giving index 1. 99 matches no range and falls back to Plain at
  // index 0.
  EXPECT_EQ(0, kdr_select_member(&idx, u, 15));
  EXPECT_EQ(1, idx);
  EXPECT_EQ(0, kdr_select_member(&idx, u, 99));
  EXPECT_EQ(0, idx);

  // Twenty members with ranges 100..104, 105..109, ...: the binary search path.
  std::vector<std::string> names, mins, maxs;
  // Member i covers 100 + 5i through 104 + 5i, so value v maps to (v − 100) / 5: 151 gives 10 and
  // 199 gives 19.
  for (int i = 0; i < 20; ++i) {
    names.push_back("R" + std::to_string(i));
    mins.push_back(std::to_string(100 + 5 * i));
    maxs.push_back(std::to_string(104 + 5 * i));
  }
  std::vector<kdr_entry_def> members;
  for (int i = 0; i < 20; ++i) {
    kdr_entry_def d = entry(names[i].c_str(), "int");
    d.minid = mins[i].c_str();
    d.maxid = maxs[i].c_str();
    members.push_back(d);
  }
  add_meta(lib, "Large", KDR_TYPE_UNION, members);
  const kdr_meta* large = kdr_get_meta_by_name(lib, "Large");
  for (int v : {100, 103, 151, 199, 150}) {
    EXPECT_EQ(0, kdr_select_member(&idx, large, v)) << v;
    EXPECT_EQ((v - 100) / 5, idx) << v;
  }
  // Values just below the first range or just past the last fail and leave idx at -1. Every member
  // of Large has a range, so there is no fallback.
  EXPECT_EQ(-1, kdr_select_member(&idx, large, 99));
  EXPECT_EQ(-1, kdr_select_member(&idx, large, 200));
  EXPECT_EQ(-1, idx);
}

TEST(MetalibLookup, StructMemberById) {
  kdr_test::Image img = kdr_test::make_empty();
  kdr_metalib* lib = img.lib();
  kdr_entry_def a = entry("A", "int");
  kdr_entry_def b = entry("B", "int");
  b.id = "7";
  add_meta(lib, "S", KDR_TYPE_STRUCT, {a, b});
  int32_t idx = 0;
  // For a struct, the value is matched against entry IDs: B's ID 7 gives index 1, and -1 matches
  // nothing because A has no ID.
  EXPECT_EQ(0, kdr_select_member(&idx, kdr_get_meta_by_name(lib, "S"), 7));
  EXPECT_EQ(1, idx);
  EXPECT_EQ(-1, kdr_select_member(&idx, kdr_get_meta_by_name(lib, "S"), -1));
}

TEST(MetalibLookup, EntriesAndSizes) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_metalib* lib = img.lib();
  const kdr_meta* base = meta(lib, "TPDUBase");
  // Cmd is TPDUBase's third entry, and entry lookup by name is case-sensitive too.
  EXPECT_EQ(2, kdr_get_entry_index_by_name(kdr_meta_entries(base), base->entry_count, "Cmd"));
  EXPECT_EQ(-1, kdr_get_entry_index_by_name(kdr_meta_entries(base), base->entry_count, "cmd"));
  EXPECT_EQ(nullptr, kdr_get_entry_by_name(base, "Nope"));
  const kdr_entry* pass = kdr_get_entry_by_path(meta(lib, "TVXUserToken"), "Pass");
  // Pass has a unit size of 16. A null entry or meta gives -1, and a null entry's name is the
  // empty string.
  EXPECT_EQ(16, kdr_get_entry_unit_size(pass));
  EXPECT_EQ(-1, kdr_get_entry_unit_size(nullptr));
  EXPECT_EQ(-1, kdr_get_meta_size(nullptr));
  EXPECT_STREQ("", kdr_get_entry_name(nullptr));
  // The Stop member's ID came from the TPDU_CMD_STOP macro, so that name is kept. Cmd has no ID
  // macro and gives the empty string.
  EXPECT_STREQ("TPDU_CMD_STOP",
               kdr_get_entry_id_macro_name(lib, kdr_get_entry_by_name(meta(lib, "TPDUExt"), "Stop")));
  EXPECT_STREQ("", kdr_get_entry_id_macro_name(lib, kdr_get_entry_by_name(base, "Cmd")));
  EXPECT_EQ(nullptr, kdr_get_entry_custom_attr(lib, pass));
}

// ---- paths ----

TEST(MetalibPath, OffsetsSumAlongThePath) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_meta* frame = meta(img.lib(), "TPDUFrame");
  struct Case {
    const char* path;
    int32_t off;
    const char* name;
  };
  // Host offsets add up along the path. BodyLen sits at 5 in TPDUBase, which sits at 0. Ext sits
  // at 9, after the 9-byte TPDUBase, and Body at 278, after the 278-byte TPDUHead. Relay's Len at
  // 12 inside Ext gives 21. A leading this in any letter case, and whitespace around components,
  // are ignored.
  for (Case c : {Case{"Head.Base.BodyLen", 5, "BodyLen"}, Case{"this.Head.Ext", 9, "Ext"},
                 Case{" Head . Base.\tCmd\r\n", 2, "Cmd"}, Case{"THIS.Body", 278, "Body"},
                 Case{"Head.Ext.Relay.Len", 9 + 12, "Len"}}) {
    const kdr_entry* e = nullptr;
    int32_t off = -1;
    ASSERT_EQ(KDR_OK, kdr_entry_path_to_off(frame, &e, &off, c.path)) << c.path;
    EXPECT_EQ(c.off, off) << c.path;
    EXPECT_STREQ(c.name, e->name) << c.path;
  }
  // These are rejected: unknown names, a step into a field that has no members, an empty path,
  // this alone, a step past a scalar, and a component longer than an entry name.
  for (const char* bad : {"Head.Nope", "Body.More", "", "this", "Head.Base.BodyLen.X",
                          "Head.AVeryLongComponentNameOfThirtyTwoChars"}) {
    const kdr_entry* e = nullptr;
    int32_t off = 0;
    EXPECT_EQ(KDR_ERR_BAD_PATH, kdr_entry_path_to_off(frame, &e, &off, bad)) << bad;
    EXPECT_EQ(nullptr, kdr_get_entry_by_path(frame, bad)) << bad;
  }
}

TEST(MetalibPath, SkippedEntriesCannotBePassed) {
  kdr_test::Image img = kdr_test::make_empty();
  kdr_metalib* lib = img.lib();
  add_meta(lib, "In", KDR_TYPE_STRUCT, {entry("X", "int")});
  kdr_entry_def skipped = entry("S", "In");
  skipped.extra_flags = KDR_ENTRY_SKIPPED;
  add_meta(lib, "Out", KDR_TYPE_STRUCT, {skipped});
  const kdr_entry* e = nullptr;
  int32_t off = 0;
  // A path may end at a skipped entry but may not pass through it to its members.
  EXPECT_EQ(KDR_ERR_BAD_PATH, kdr_entry_path_to_off(kdr_get_meta_by_name(lib, "Out"), &e, &off, "S.X"));
  EXPECT_EQ(KDR_OK, kdr_entry_path_to_off(kdr_get_meta_by_name(lib, "Out"), &e, &off, "S"));
}

TEST(MetalibPath, SizeInfoNeedsFixedPrecedingFieldsAndIntegerScalars) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_metalib* lib = img.lib();
  // The fields start at -9 so the test can tell written offsets from untouched ones.
  kdr_sizeinfo si{-9, -9, 0, 0};
  // A field path fills both offsets and the width, and sets type_row to -1.
  ASSERT_EQ(KDR_OK, kdr_resolve_sizeinfo_path(&si, meta(lib, "TPDUHead"), -1, "Base.HeadLen"));
  EXPECT_EQ(3, si.net_off);
  EXPECT_EQ(3, si.host_off);
  EXPECT_EQ(1, si.width);
  EXPECT_EQ(-1, si.type_row);
  si = {-9, -9, 0, 0};
  // A type name such as SHORT yields a prefix type instead: a row in the type table and that
  // type's width.
  ASSERT_EQ(KDR_OK, kdr_resolve_sizeinfo_path(&si, meta(lib, "TPDUHead"), -1, "SHORT"));
  EXPECT_EQ(24, si.type_row);
  EXPECT_EQ(2, si.width);
  EXPECT_EQ(-9, si.net_off);  // offsets untouched for a prefix type
  // The string type is no integer scalar, and an unknown field cannot serve as size info either.
  EXPECT_EQ(KDR_ERR_BAD_SIZEINFO, kdr_resolve_sizeinfo_path(&si, meta(lib, "TPDUHead"), -1, "string"));
  EXPECT_EQ(KDR_ERR_BAD_SIZEINFO, kdr_resolve_sizeinfo_path(&si, meta(lib, "TPDUHead"), -1, "Base.Nope"));
  // Sign2Len follows the variable SignData.
  EXPECT_EQ(KDR_ERR_SIZEINFO_NOT_FIXED,
            kdr_resolve_sizeinfo_path(&si, meta(lib, "TVXAuthInfo"), -1, "Sign2Len"));
  // An array is no length field.
  EXPECT_EQ(KDR_ERR_SIZEINFO_NOT_FIXED,
            kdr_resolve_sizeinfo_path(&si, meta(lib, "TPDUSynInfo"), -1, "randstr"));
  // "this" names the entry at the start index.
  ASSERT_EQ(KDR_OK, kdr_resolve_sizeinfo_path(&si, meta(lib, "TPDUBase"), 3, "this"));
  // Entry 3 of TPDUBase sits at offset 3.
  EXPECT_EQ(3, si.net_off);
}

TEST(MetalibPath, SortKey) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_meta* frame = meta(img.lib(), "TPDUFrame");
  kdr_sortkey k{};
  // The key holds the last entry's index and offset within its own meta, TPDUBase, named by that
  // meta's self_ptr, and not offsets counted from TPDUFrame.
  ASSERT_EQ(KDR_OK, kdr_resolve_sortkey_path(&k, frame, "Head.Base.Cmd"));
  EXPECT_EQ(2, k.entry_idx);
  EXPECT_EQ(2, k.host_off);
  EXPECT_EQ(meta(img.lib(), "TPDUBase")->self_ptr, k.meta_ptr);
  EXPECT_EQ(KDR_ERR_ENTRY_BAD_SORTKEY, kdr_resolve_sortkey_path(&k, frame, "Head.Nope"));
}

// ---- macros ----

TEST(MetalibMacro, ParseValue) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_metalib* lib = img.lib();
  struct Case {
    const char* text;
    int32_t value;
    int32_t macro;
  };
  // Numbers follow C literal rules: 0x means hex, a leading 0 means octal, and a sign is optional.
  // Plain numbers report macro -1, while macro names report their value and their index in the
  // macro table.
  for (Case c : {Case{"0x10", 16, -1}, Case{"010", 8, -1}, Case{"-12", -12, -1}, Case{"+7", 7, -1},
                 Case{"TPDU_MAGIC", 85, 26}, Case{"TPDU_VERSION", 11, 27}, Case{"TSEC_ENC_NONE", 0, 0}}) {
    int32_t v = -99, m = -99;
    ASSERT_EQ(KDR_OK, kdr_parse_value(&v, &m, lib, c.text)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
    EXPECT_EQ(c.macro, m) << c.text;
  }
  int32_t v = 0, m = 0;
  EXPECT_EQ(KDR_ERR_NO_MACRO, kdr_parse_value(&v, &m, lib, "TPDU_NO_SUCH"));
  // The macro index output is required even for a plain number.
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_parse_value(&v, nullptr, lib, "1"));
  EXPECT_EQ(KDR_OK, kdr_get_macro_value(&v, lib, "TVX_UNIFIED_MAX_SIGN_LEN"));
  EXPECT_EQ(256, v);
  // Macro names compare exactly, letter case included.
  EXPECT_EQ(KDR_ERR_NO_MACRO, kdr_get_macro_value(&v, lib, "tpdu_magic"));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_get_macro_value(&v, nullptr, "TPDU_MAGIC"));
  EXPECT_EQ(-1, kdr_get_macro_index(lib, "nope"));
  kdr_test::Image empty = kdr_test::make_empty();
  EXPECT_EQ(KDR_ERR_NO_MACRO, kdr_get_macro_value(&v, empty.lib(), "TPDU_MAGIC"));
}

TEST(MetalibMacro, GroupLookupsAndShortNames) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_metalib* lib = img.lib();
  const kdr_entry* enc = kdr_get_entry_by_name(meta(lib, "TPDUExtAuthInfo"), "EncMethod");
  const kdr_entry* stop = kdr_get_entry_by_name(meta(lib, "TPDUExtStop"), "StopReason");
  const kdr_entry* relay = kdr_get_entry_by_name(meta(lib, "TPDUExtRelay"), "RelayType");
  // The encryption group's short names drop the group's prefix: AES for 3 and TEA for 1.
  EXPECT_STREQ("AES", kdr_get_macro_short_name(lib, enc, 3));
  EXPECT_STREQ("TEA", kdr_get_macro_short_name(lib, enc, 1));
  // The stop reason group's name is not a prefix of this member's name, so the full name is
  // returned.
  EXPECT_STREQ("TPDU_STOP_SVR_KICKOFF", kdr_get_macro_short_name(lib, stop, 12));
  // "TPDU_RELAY_TYPE" is no prefix of "TPDU_NETWORK_FAILURE_RELAY": the whole name.
  EXPECT_STREQ("TPDU_NETWORK_FAILURE_RELAY", kdr_get_macro_short_name(lib, relay, 2));
  // A value outside the group, or an entry with no group, gives null.
  EXPECT_EQ(nullptr, kdr_get_macro_short_name(lib, enc, 4));
  EXPECT_EQ(nullptr, kdr_get_macro_short_name(lib, kdr_get_entry_by_name(meta(lib, "TPDUBase"), "Magic"), 85));
  EXPECT_STREQ("TPDU_STOP_CLI_RELOGIN", kdr_get_macro_by_value(lib, stop, 13)->name);
  EXPECT_EQ(nullptr, kdr_get_macro_by_value(lib, stop, 7));
  // Lookup by name searches only the entry's group, so a macro from another group is not found.
  EXPECT_EQ(14, kdr_get_macro_by_name_in_group(lib, stop, "TPDU_STOP_CLI_LOGOUT")->value);
  EXPECT_EQ(6, kdr_get_macro_by_name_in_group(lib, stop, "TPDU_STOP_HUBD_SHUTDOWN")->value);
  EXPECT_EQ(nullptr, kdr_get_macro_by_name_in_group(lib, stop, "TSEC_ENC_AES"));
  kdr_macrosgroup g{};
  uint32_t gptr = 0;
  // Groups are numbered from 0. Group 4 is the stop reason group with 5 members, the same record
  // StopReason points at, and index 5 lies past the last group.
  ASSERT_TRUE(kdr_get_macrosgroup(lib, 4, &g, &gptr));
  EXPECT_STREQ("TPDU_STOP_REASON", g.name);
  EXPECT_EQ(5, g.count);
  EXPECT_EQ(gptr, stop->group_ptr);
  EXPECT_FALSE(kdr_get_macrosgroup(lib, 5, &g, &gptr));
}

TEST(MetalibMacro, ShortNameEdgeCases) {
  kdr_test::Image img = kdr_test::make_empty();
  kdr_metalib* lib = img.lib();
  ASSERT_EQ(KDR_OK, kdr_add_macro(lib, "COLOR", 1, nullptr));
  ASSERT_EQ(KDR_OK, kdr_add_macro(lib, "COLOR_RED", 2, nullptr));
  ASSERT_EQ(KDR_OK, kdr_add_macro(lib, "SHADE_BLUE", 3, nullptr));
  // COLOR is both a member and, once upper-cased, the group's name.
  const char* members[] = {"COLOR", "COLOR_RED", "SHADE_BLUE"};
  ASSERT_EQ(KDR_OK, kdr_add_macrosgroup(lib, "color", nullptr, members, 3));
  kdr_entry_def e = entry("C", "int");
  e.macrosgroup = "color";
  add_meta(lib, "M", KDR_TYPE_STRUCT, {e});
  const kdr_entry* c = kdr_get_entry_by_name(kdr_get_meta_by_name(lib, "M"), "C");
  EXPECT_STREQ("", kdr_get_macro_short_name(lib, c, 1));      // the group's own name
  EXPECT_STREQ("RED", kdr_get_macro_short_name(lib, c, 2));   // group name compared upper-cased
  // SHADE_BLUE lacks the COLOR_ prefix and keeps its full name.
  EXPECT_STREQ("SHADE_BLUE", kdr_get_macro_short_name(lib, c, 3));
}

// ---- error texts ----

TEST(ErrorString, CodesMapToMessages) {
  // "没有错误" and "未知错误" in GBK.
  const std::string no_error = "\xC3\xBB\xD3\xD0\xB4\xED\xCE\xF3";
  const std::string unknown = "\xCE\xB4\xD6\xAA\xB4\xED\xCE\xF3";
  // Zero and the positive code 5 both give the same text as KDR_ERR_NONE.
  EXPECT_EQ(no_error, kdr_error_string(0));
  EXPECT_EQ(no_error, kdr_error_string(5));
  EXPECT_EQ(no_error, kdr_error_string(KDR_ERR_NONE));
  // Codes not in the table give the unknown text.
  EXPECT_EQ(unknown, kdr_error_string(static_cast<int32_t>(0x82010465u)));
  EXPECT_EQ(unknown, kdr_error_string(static_cast<int32_t>(0x80000000u)));
  EXPECT_EQ(unknown, kdr_error_string(static_cast<int32_t>(0x820103FFu)));
  EXPECT_STREQ("参数无效，请检查每个参数是否满足接口的前置条件约束",
               kdr_error_string_utf8(static_cast<int32_t>(0x82010464u)));
  EXPECT_STREQ("写文件失败", kdr_error_string_utf8(KDR_ERR_FILE_WRITE));
  // Every message exists and leaves as GBK: no UTF-8 lead bytes of CJK text.
  for (int n = 0; n <= 100; ++n) {
    // Each code from 0 through 100 built with KDR_ERR_CODE has a non-empty text, and its GBK form
    // differs from its UTF-8 form.
    const std::string gbk = kdr_error_string(KDR_ERR_CODE(n));
    EXPECT_FALSE(gbk.empty()) << n;
    EXPECT_NE(std::string(kdr_error_string_utf8(KDR_ERR_CODE(n))), gbk) << n;
  }
  EXPECT_EQ(std::string("\xD0\xB4\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC"), kdr_error_string(KDR_ERR_FILE_WRITE));
  // This library's own codes lie past the shared table, with texts of their own.
  EXPECT_EQ(static_cast<int32_t>(0x82010480u), KDR_ERR_LENGTH_FIELD_TOO_NARROW);
  EXPECT_STREQ("长度字段的宽度容纳不下打包后的长度", kdr_error_string_utf8(KDR_ERR_LENGTH_FIELD_TOO_NARROW));
  EXPECT_NE(unknown, kdr_error_string(KDR_ERR_LENGTH_FIELD_TOO_NARROW));
  EXPECT_NE(std::string(kdr_error_string_utf8(KDR_ERR_LENGTH_FIELD_TOO_NARROW)),
            kdr_error_string(KDR_ERR_LENGTH_FIELD_TOO_NARROW));
  EXPECT_STREQ("指针类型成员的指针为空", kdr_error_string_utf8(KDR_ERR_NULL_POINTER));
  // These codes past the table, which are not this library's own, give the unknown text.
  for (uint32_t n : {101u, 127u, 130u}) {
    EXPECT_EQ(unknown, kdr_error_string(KDR_ERR_CODE(n))) << n;
  }
}

// ---- files ----

TEST(MetalibFile, SaveLoadRoundTripKeepsBytesAndHash) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const std::string path = temp_path("roundtrip");
  // Saving and reloading must reproduce the image byte for byte, along with its 32-character hash.
  ASSERT_EQ(KDR_OK, kdr_save_metalib(img.lib(), path.c_str()));
  kdr_metalib* loaded = nullptr;
  ASSERT_EQ(KDR_OK, kdr_load_metalib(&loaded, path.c_str()));
  EXPECT_EQ(image_bytes(img.lib()), image_bytes(loaded));
  EXPECT_NE(nullptr, kdr_get_meta_by_name(loaded, "TPDUFrame"));
  char h1[33], h2[33];
  ASSERT_EQ(KDR_OK, kdr_metalib_hash(img.lib(), h1));
  ASSERT_EQ(KDR_OK, kdr_metalib_hash(loaded, h2));
  EXPECT_STREQ(h1, h2);
  EXPECT_EQ(32u, std::strlen(h1));
  // Freeing nulls the caller's pointer, so a second free of the same pointer, and a free of null,
  // do nothing.
  kdr_free_metalib(&loaded);
  EXPECT_EQ(nullptr, loaded);
  kdr_free_metalib(&loaded);  // no-op
  kdr_free_metalib(nullptr);

  std::string expected(h1, 16);
  expected += "ffffffffffffffff";  // only the first 16 characters count
  ASSERT_EQ(KDR_OK, kdr_load_verify_metalib(&loaded, path.c_str(), expected.c_str()));
  kdr_free_metalib(&loaded);
  // A null expected hash loads the file without any check.
  ASSERT_EQ(KDR_OK, kdr_load_verify_metalib(&loaded, path.c_str(), nullptr));
  kdr_free_metalib(&loaded);
  // On a hash mismatch the output pointer is left as it was, and the sentinel shows nothing was
  // written.
  kdr_metalib* untouched = reinterpret_cast<kdr_metalib*>(0x1234);
  EXPECT_EQ(KDR_ERR_HASH_MISMATCH, kdr_load_verify_metalib(&untouched, path.c_str(), "0000000000000000"));
  EXPECT_EQ(reinterpret_cast<kdr_metalib*>(0x1234), untouched);
  std::remove(path.c_str());
}

TEST(MetalibFile, LoadFailures) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const std::vector<uint8_t> good = image_bytes(img.lib());
  const std::string path = temp_path("bad");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int expected;
  };
  // A file must be exactly as long as the size its header records, so one byte more or less is
  // refused.
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  std::vector<uint8_t> build7 = good;
  // Byte 2 holds the build, 8 in a fresh image, and byte 0 is part of the magic; changing either
  // one is a build mismatch.
  build7[2] = 7;
  std::vector<uint8_t> magic = good;
  magic[0] = 0xD7;
  const Case cases[] = {
      {"one byte longer than its size", longer, KDR_ERR_BAD_METALIB_FILE},
      {"one byte shorter", shorter, KDR_ERR_BAD_METALIB_FILE},
      {"empty file", {}, KDR_ERR_BAD_METALIB_FILE},
      {"shorter than a header", {0xD6, 0x02, 8, 0}, KDR_ERR_BAD_METALIB_FILE},
      {"build 7", build7, KDR_ERR_BUILD_MISMATCH},
      {"wrong magic", magic, KDR_ERR_BUILD_MISMATCH},
  };
  for (const Case& c : cases) {
    write_file(path, c.bytes);
    // Each failure must leave the output pointer at its sentinel.
    kdr_metalib* out = reinterpret_cast<kdr_metalib*>(0x1);
    EXPECT_EQ(c.expected, kdr_load_metalib(&out, path.c_str())) << c.what;
    EXPECT_EQ(reinterpret_cast<kdr_metalib*>(0x1), out) << c.what;
  }
  kdr_metalib* out = nullptr;
  // A missing directory gives distinct open errors for reading and for writing.
  EXPECT_EQ(KDR_ERR_FILE_OPEN_READ, kdr_load_metalib(&out, "/nonexistent/dir/lib.bin"));
  EXPECT_EQ(KDR_ERR_FILE_OPEN_WRITE, kdr_save_metalib(img.lib(), "/nonexistent/dir/lib.bin"));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_load_metalib(nullptr, path.c_str()));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_save_metalib(nullptr, path.c_str()));
  // Queries on a null image return -1 or an empty name.
  EXPECT_EQ(-1, kdr_metalib_size(nullptr));
  EXPECT_EQ(-1, kdr_metalib_version(nullptr));
  EXPECT_STREQ("", kdr_metalib_name(nullptr));
  std::remove(path.c_str());
}

// ---- untrusted images: every corruption is refused at load time ----

class CorruptImage : public ::testing::Test {
 public:
  // The session image is built once per test and its bytes are kept; fresh() fills the storage
  // lib_ points at.
  void SetUp() override {
    img_ = kdr_test::make_session_lib();
    bytes_ = image_bytes(img_.lib());
    lib_ = reinterpret_cast<kdr_metalib*>(aligned_.data());
  }
  // A writable copy of the image to corrupt, then checked.
  kdr_metalib* fresh() {
    // The copy goes into uint32 storage for 4-byte alignment. Each call restores the pristine
    // bytes, so no corruption carries over into the next case.
    aligned_.assign((bytes_.size() + 3) / 4, 0);
    std::memcpy(aligned_.data(), bytes_.data(), bytes_.size());
    lib_ = reinterpret_cast<kdr_metalib*>(aligned_.data());
    return lib_;
  }
  // Lookups run on the copy being corrupted, and their const results are cast so the test can
  // change them.
  kdr_meta* meta_w(const char* name) { return const_cast<kdr_meta*>(kdr_get_meta_by_name(lib_, name)); }
  kdr_entry* entry_w(const char* m, const char* e) {
    return const_cast<kdr_entry*>(kdr_get_entry_by_name(meta_w(m), e));
  }
  int check() {
    kdr_metalib* out = nullptr;
    // Loading from memory runs the load-time checks against the original length, and a successful
    // load is freed at once.
    const int rc = kdr_load_metalib_mem(&out, lib_, bytes_.size());
    kdr_free_metalib(&out);
    return rc;
  }

  kdr_test::Image img_;
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> aligned_;
  kdr_metalib* lib_ = nullptr;
};

TEST_F(CorruptImage, SoundImageLoads) {
  // The untouched copy loads, so each failure in the next test comes from its own corruption
  // alone.
  fresh();
  EXPECT_EQ(KDR_OK, check());
}

TEST_F(CorruptImage, EveryBrokenReferenceIsRejected) {
  struct Case {
    const char* what;
    void (*corrupt)(CorruptImage*);
  };
  const Case cases[] = {
      {"meta count above maximum", [](CorruptImage* t) { t->lib_->cur_metas = t->lib_->max_metas + 1; }},
      {"negative macro count", [](CorruptImage* t) { t->lib_->cur_macros = -1; }},
      {"meta index past the data", [](CorruptImage* t) { t->lib_->meta_index_ptr = 0x7FFFFFF0; }},
      {"macro table past the data", [](CorruptImage* t) { t->lib_->max_macros = 0x1000000; t->lib_->cur_macros = 1; }},
      {"string buffer past the data", [](CorruptImage* t) { t->lib_->str_free_ptr = 0xFFFFFFF0; }},
      {"meta ptr outside the meta area",
       [](CorruptImage* t) {
         // Moves the pointer of the fourth meta-index record far outside the meta area.
         const_cast<kdr_meta_index*>(reinterpret_cast<const kdr_meta_index*>(
             reinterpret_cast<uint8_t*>(t->lib_) + 164 + t->lib_->meta_index_ptr))[3].ptr = 0x100000;
       }},
      {"misaligned meta ptr",
       [](CorruptImage* t) {
         // Two bytes off leaves the pointer off a 4-byte boundary.
         reinterpret_cast<kdr_meta_index*>(reinterpret_cast<uint8_t*>(t->lib_) + 164 + t->lib_->meta_index_ptr)[3].ptr += 2;
       }},
      {"huge entry count", [](CorruptImage* t) { t->meta_w("TPDUBase")->entry_count = 0x40000000; }},
      {"negative entry count", [](CorruptImage* t) { t->meta_w("TPDUBase")->entry_count = -3; }},
      {"self-nesting struct",
       [](CorruptImage* t) {
         kdr_meta* head = t->meta_w("TPDUHead");
         kdr_entry* base = t->entry_w("TPDUHead", "Base");
         // Base now names TPDUHead itself. Copying TPDUHead's unit size keeps the sizes
         // consistent, leaving only the nesting wrong.
         base->meta_ptr = head->self_ptr;
         base->host_unit = head->host_unit;
       }},
      {"nesting cycle through two metas",
       [](CorruptImage* t) {
         // TPDUBase gets a struct entry that leads back to TPDUHead.
         kdr_entry* magic = t->entry_w("TPDUBase", "Magic");
         // Magic becomes a struct entry pointing at TPDUHead, which already holds TPDUBase through
         // Base. Zero unit sizes on both sides leave only the cycle to catch.
         magic->type_id = KDR_TYPE_STRUCT;
         magic->type_row = kdr_get_type_by_name("struct");
         magic->meta_ptr = t->meta_w("TPDUHead")->self_ptr;
         magic->host_unit = 0;
         t->meta_w("TPDUHead")->host_unit = 0;
       }},
      {"entry meta ptr to a non-meta", [](CorruptImage* t) { t->entry_w("TPDUHead", "Base")->meta_ptr += 4; }},
      {"refer field outside the struct", [](CorruptImage* t) { t->entry_w("TPDUExtSyn", "EncryptSynInfo")->refer_host_off = 500; }},
      {"refer width too large", [](CorruptImage* t) { t->entry_w("TPDUExtSyn", "EncryptSynInfo")->refer_width = 9; }},
      {"selector outside the struct", [](CorruptImage* t) { t->entry_w("TPDUHead", "Ext")->select_host_off = 278; }},
      // Unpacking would read these fields before it has written them.
      {"refer field inside its own array", [](CorruptImage* t) { t->entry_w("TVXSigInfo", "SignData")->refer_host_off = 51; }},
      {"refer field of a later entry", [](CorruptImage* t) { t->entry_w("TVXSigInfo", "SignData")->refer_host_off = 173; }},
      {"selector inside its union",
       [](CorruptImage* t) {
         kdr_entry* ext = t->entry_w("TPDUHead", "Ext");
         // With the selector at the union's own offset, it lies among the bytes the union fills.
         ext->select_host_off = ext->host_off;
       }},
      {"union without selector", [](CorruptImage* t) { t->entry_w("TPDUHead", "Ext")->select_width = 0; }},
      {"entry past its meta", [](CorruptImage* t) { t->entry_w("TPDUBase", "BodyLen")->host_off = 6; }},
      {"unit size overflow",
       [](CorruptImage* t) {
         kdr_entry* e = t->entry_w("TPDUExtSyn", "EncryptSynInfo");
         // A count this large overflows the entry's total size, unit times count, in 32 bits.
         e->count = 0x7FFFFFFF;
       }},
      {"host and net unit differ", [](CorruptImage* t) { t->entry_w("TPDUBase", "BodyLen")->net_unit = 2; }},
      {"bad basic width", [](CorruptImage* t) { t->entry_w("TPDUBase", "BodyLen")->host_unit = t->entry_w("TPDUBase", "BodyLen")->net_unit = 3; }},
      {"unit not the type's size",
       [](CorruptImage* t) {
         kdr_entry* cmd = t->entry_w("TPDUBase", "Cmd");
         // Cmd keeps its type but claims a 2-byte unit, which differs from the type's size.
         cmd->host_unit = cmd->net_unit = 2;
       }},
      {"type row out of range", [](CorruptImage* t) { t->entry_w("TPDUBase", "Cmd")->type_row = KDR_TYPE_ROWS; }},
      {"type id not the row's", [](CorruptImage* t) { t->entry_w("TPDUBase", "Cmd")->type_id = KDR_TYPE_INT; }},
      {"unterminated entry name", [](CorruptImage* t) { std::memset(t->entry_w("TPDUBase", "Cmd")->name, 'x', 32); }},
      {"description ptr outside the strings", [](CorruptImage* t) { t->meta_w("TPDUBase")->desc_ptr = 12; }},
      {"default past the strings",
       [](CorruptImage* t) {
         kdr_entry* e = t->entry_w("TPDUBase", "Cmd");
         // The default starts at the string buffer but claims 65536 bytes, far past its 1025.
         e->default_ptr = t->lib_->str_ptr;
         e->default_len = 0x10000;
       }},
      {"group ptr not a group", [](CorruptImage* t) { t->entry_w("TPDUExtStop", "StopReason")->group_ptr += 1; }},
      {"version indicator outside", [](CorruptImage* t) { t->meta_w("TPDUBase")->vi_host_off = 9; }},
      {"size type outside", [](CorruptImage* t) { t->meta_w("TPDUHead")->st_host_off = 278; }},
      {"size info bad width", [](CorruptImage* t) { t->entry_w("TPDUHead", "Base")->si_width = 3; }},
      {"name index meta out of range",
       [](CorruptImage* t) {
         // 27 equals the meta count, one past the last valid index.
         reinterpret_cast<kdr_name_index*>(reinterpret_cast<uint8_t*>(t->lib_) + 164 + t->lib_->name_index_ptr)[0].meta_idx = 27;
       }},
      {"name index unsorted",
       [](CorruptImage* t) {
         auto* n = reinterpret_cast<kdr_name_index*>(reinterpret_cast<uint8_t*>(t->lib_) + 164 + t->lib_->name_index_ptr);
         // Swapping the first two name-index records breaks the sorted order the index must keep.
         std::swap(n[0], n[1]);
       }},
      {"meta record self ptr wrong", [](CorruptImage* t) { t->meta_w("TPDUExt")->self_ptr += 192; }},
      {"group member out of range",
       [](CorruptImage* t) {
         kdr_macrosgroup g{};
         uint32_t gptr = 0;
         kdr_get_macrosgroup(t->lib_, 0, &g, &gptr);
         int32_t bad = 46;
         // The group's by-value table now names macro 46, which equals the macro count and so lies
         // one past the last macro.
         std::memcpy(reinterpret_cast<uint8_t*>(t->lib_) + 164 + gptr + g.by_value_off, &bad, 4);
       }},
      {"group count above capacity",
       [](CorruptImage* t) {
         kdr_macrosgroup g{};
         uint32_t gptr = 0;
         kdr_get_macrosgroup(t->lib_, 1, &g, &gptr);
         int32_t many = 1000;
         // The group record's first four bytes, its member count, become 1000, more than its share
         // of the 468-byte area can hold.
         std::memcpy(reinterpret_cast<uint8_t*>(t->lib_) + 164 + gptr, &many, 4);
       }},
      {"primary keys past the record", [](CorruptImage* t) { t->meta_w("TPDUBase")->pk_count = 5; }},
  };
  for (const Case& c : cases) {
    fresh();
    c.corrupt(this);
    // Every corruption must yield the same bad-image error.
    EXPECT_EQ(KDR_ERR_BAD_METALIB_FILE, check()) << c.what;
  }
}

}  // namespace
