// Fuzz target: untrusted metalib images through loading, lookups and conversions.
// The compiled plan of every struct meta must convert exactly as the walk does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "korvo/kdr/metalib.h"
#include "korvo/kdr/net.h"
#include "korvo/kdr/plan.h"
#include "korvo/kdr/print.h"
#include "korvo/kdr/type_class.h"

namespace {

// Whether converting m follows addresses held in the host data: an entry
// flagged pointer, here or in a meta it contains (to a bounded depth, as a
// damaged image may nest without end). Such host data must hold real
// addresses, which the image's own bytes are not; fuzz_kdr_ntoh converts
// pointer entries over real memory.
bool follows_addresses(const kdr_metalib* lib, const kdr_meta* m, int depth = 0) {
  if (!m || depth > 32) return depth > 32;
  const kdr_entry* es = kdr_meta_entries(m);
  for (int32_t k = 0; k < m->entry_count; ++k) {
    if (es[k].flags & KDR_ENTRY_POINTER) return true;
    if (kdr_type_is_composite(es[k].type_id) && follows_addresses(lib, kdr_get_entry_meta(lib, &es[k]), depth + 1))
      return true;
  }
  return false;
}

// The walk and the plan of m on copies of the same buffers: any difference
// in code, lengths or bytes aborts.
void same_as_walk(const kdr_meta* m, const uint8_t* data, size_t size) {
  kdr_plan* plan = nullptr;
  if (kdr_plan_build(m, KDR_VERSION_NEWEST, &plan) != KDR_OK) __builtin_trap();
  std::vector<uint8_t> in1(data, data + size), in2(in1), h1(1024, 0x5A), h2(h1);
  kdr_buffer a{h1.data(), 1024}, an{in1.data(), static_cast<int32_t>(size)};
  kdr_buffer b{h2.data(), 1024}, bn{in2.data(), static_cast<int32_t>(size)};
  if (kdr_ntoh(m, &a, &an, KDR_VERSION_NEWEST) != kdr_plan_ntoh(plan, &b, &bn) || a.len != b.len || an.len != bn.len ||
      h1 != h2) {
    __builtin_trap();
  }
  std::vector<uint8_t> n1(1024, 0x5A), n2(n1);
  kdr_buffer c{n1.data(), 1024}, ch{in1.data(), static_cast<int32_t>(size)};
  kdr_buffer d{n2.data(), 1024}, dh{in2.data(), static_cast<int32_t>(size)};
  if (kdr_hton(m, &c, &ch, KDR_VERSION_NEWEST) != kdr_plan_hton(plan, &d, &dh) || c.len != d.len || ch.len != dh.len ||
      n1 != n2) {
    __builtin_trap();
  }
  kdr_plan_free(plan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kdr_metalib* lib = nullptr;
  if (kdr_load_metalib_mem(&lib, data, size) != KDR_OK) return 0;
  // Whatever loads must survive every lookup and conversion.
  std::vector<uint8_t> host(4096), net(4096);
  for (int32_t i = 0; i < lib->cur_metas; ++i) {
    const kdr_meta* m = kdr_get_meta_by_index(lib, i);
    kdr_get_meta_by_name(lib, m->name);
    kdr_get_meta_by_id(lib, m->id);
    const kdr_entry* es = kdr_meta_entries(m);
    for (int32_t k = 0; k < m->entry_count; ++k) {
      kdr_get_entry_by_name(m, es[k].name);
      kdr_get_entry_by_path(m, es[k].name);
      kdr_get_entry_meta(lib, &es[k]);
      kdr_get_macro_short_name(lib, &es[k], es[k].id);
      kdr_get_entry_id_macro_name(lib, &es[k]);
      kdr_sizeinfo si;
      kdr_resolve_sizeinfo_path(&si, m, k, "this");
    }
    int32_t idx;
    kdr_select_member(&idx, m, static_cast<int32_t>(size));
    if (m->type_id != KDR_TYPE_STRUCT || follows_addresses(lib, m)) continue;
    // The image's own bytes serve as network data and as host data.
    kdr_buffer h{host.data(), static_cast<int32_t>(host.size())};
    kdr_buffer n{const_cast<uint8_t*>(data), static_cast<int32_t>(size)};
    kdr_ntoh(m, &h, &n, KDR_VERSION_NEWEST);
    std::vector<uint8_t> src(data, data + size);
    kdr_buffer hs{src.data(), static_cast<int32_t>(src.size())};
    kdr_buffer out{net.data(), static_cast<int32_t>(net.size())};
    kdr_hton(m, &out, &hs, KDR_VERSION_NEWEST);
    std::vector<char> text(2048);
    kdr_buffer tb{reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(text.size())};
    kdr_sprintf(m, &tb, &hs, KDR_VERSION_NEWEST);
    kdr_entry_off_to_path(m, static_cast<int32_t>(size % 512));
    same_as_walk(m, data, size);
  }
  static FILE* sink = std::fopen("/dev/null", "w");
  kdr_dump_metalib(lib, sink);
  for (int32_t i = 0; i < lib->cur_macros; ++i) kdr_get_macro_index(lib, kdr_get_macro_by_index(lib, i)->name);
  char hash[33];
  kdr_metalib_hash(lib, hash);
  kdr_free_metalib(&lib);
  return 0;
}
