// Fuzz target: arbitrary bytes unpacked with kdr_ntoh against every meta of the built-in "tvxapi".
//
// Input: byte 0 picks the version (0, 10 or 11), byte 1 the host room beyond
// the meta's size, the rest is network data. Buffers are exactly sized heap
// blocks, so any access past them is caught. What unpacks must pack again,
// and what that packs must unpack and pack to the same bytes. The compiled
// plan of each meta and version, and the head's generated code (version 11),
// must give what the walk gives on the same bytes, both ways: code, lengths
// and every byte of both buffers. Metas of a small image of its own hold
// pointer entries: their addresses lead to exactly sized heap blocks, and
// what unpacks there packs again to the same bytes, text output included.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "korvo/kdr/builder.h"
#include "korvo/kdr/net.h"
#include "korvo/kdr/plan.h"
#include "korvo/kdr/print.h"
#include "korvo/session/tvxapi_head_codec.h"
#include "korvo/session/tvxapi_metalib.h"

namespace {

constexpr int32_t kVersions[] = {KDR_VERSION_NEWEST, 10, 11};

// Unpacks net into a zeroed host block of host_len bytes: the code and the block.
int unpack(const kdr_meta* m, const std::vector<uint8_t>& net, size_t host_len, int32_t version,
           std::vector<uint8_t>* host) {
  host->assign(host_len, 0);
  std::vector<uint8_t> in(net);  // exactly sized, and never written
  kdr_buffer h{host->data(), static_cast<int32_t>(host->size())};
  kdr_buffer n{in.data(), static_cast<int32_t>(in.size())};
  const int rc = kdr_ntoh(m, &h, &n, version);
  if (n.len < 0 || n.len > static_cast<int32_t>(in.size())) __builtin_trap();
  if (h.len < 0 || h.len > static_cast<int32_t>(host->size())) __builtin_trap();
  if (in != net) __builtin_trap();
  return rc;
}

// Plans of every meta of the image at every version, built once and freed at exit.
struct Plans {
  std::vector<kdr_plan*> all;
  ~Plans() {
    for (kdr_plan* p : all) kdr_plan_free(p);
  }
};

const kdr_plan* plan_of(const kdr_metalib* lib, int32_t idx, int32_t v) {
  static Plans plans;
  if (plans.all.empty()) {
    plans.all.assign(static_cast<size_t>(lib->cur_metas) * 3, nullptr);
    for (int32_t i = 0; i < lib->cur_metas; ++i) {
      for (int32_t k = 0; k < 3; ++k) {
        kdr_plan** at = &plans.all[static_cast<size_t>(i * 3 + k)];
        if (kdr_plan_build(kdr_get_meta_by_index(lib, i), kVersions[k], at) != 0) __builtin_trap();
      }
    }
  }
  return plans.all[static_cast<size_t>(idx * 3 + v)];
}

// A fast converter and the walk on the same input: the same code, lengths and bytes.
template <typename Ntoh>
void same_unpack(Ntoh fast, const kdr_meta* m, const std::vector<uint8_t>& net, size_t host_len, int32_t version) {
  std::vector<uint8_t> h1(host_len, 0x5A), h2(host_len, 0x5A), n1(net), n2(net);
  kdr_buffer a{h1.data(), static_cast<int32_t>(host_len)}, an{n1.data(), static_cast<int32_t>(n1.size())};
  kdr_buffer b{h2.data(), static_cast<int32_t>(host_len)}, bn{n2.data(), static_cast<int32_t>(n2.size())};
  const int r1 = kdr_ntoh(m, &a, &an, version), r2 = fast(&b, &bn);
  if (r1 != r2 || a.len != b.len || an.len != bn.len || h1 != h2 || n2 != net) __builtin_trap();
}

template <typename Hton>
void same_pack(Hton fast, const kdr_meta* m, const std::vector<uint8_t>& host, size_t room, int32_t version) {
  std::vector<uint8_t> n1(room, 0x5A), n2(room, 0x5A), h1(host), h2(host);
  kdr_buffer a{n1.data(), static_cast<int32_t>(room)}, ah{h1.data(), static_cast<int32_t>(h1.size())};
  kdr_buffer b{n2.data(), static_cast<int32_t>(room)}, bh{h2.data(), static_cast<int32_t>(h2.size())};
  const int r1 = kdr_hton(m, &a, &ah, version), r2 = fast(&b, &bh);
  if (r1 != r2 || a.len != b.len || ah.len != bh.len || n1 != n2 || h2 != host) __builtin_trap();
}

// The plan's converters, in the shape of the generated ones.
struct PlanNtoh {
  const kdr_plan* plan;
  int operator()(kdr_buffer* host, kdr_buffer* net) const { return kdr_plan_ntoh(plan, host, net); }
};
struct PlanHton {
  const kdr_plan* plan;
  int operator()(kdr_buffer* net, kdr_buffer* host) const { return kdr_plan_hton(plan, net, host); }
};

int pack(const kdr_meta* m, std::vector<uint8_t>* host, int32_t version, std::vector<uint8_t>* net) {
  net->assign(host->size() * 2 + 64, 0);
  kdr_buffer n{net->data(), static_cast<int32_t>(net->size())};
  kdr_buffer h{host->data(), static_cast<int32_t>(host->size())};
  const int rc = kdr_hton(m, &n, &h, version);
  if (n.len < 0 || n.len > static_cast<int32_t>(net->size())) __builtin_trap();
  net->resize(static_cast<size_t>(n.len));
  return rc;
}

// ---- pointer entries ----

kdr_entry_def def(const char* name, const char* type, const char* count = nullptr, const char* refer = nullptr,
                  uint16_t flags = 0, const char* version = nullptr) {
  kdr_entry_def d{};
  d.name = name;
  d.type = type;
  d.count = count;
  d.refer = refer;
  d.extra_flags = flags;
  d.version = version;
  return d;
}

// "PNums": numbers behind addresses, of a fixed and a counted length and
// one newer than version 11; "PArr": a counted array of them.
const kdr_metalib* pointer_lib() {
  static std::vector<uint32_t> words;
  static const kdr_metalib* lib = [] {
    kdr_metalib_params p{};
    p.id = -1;
    p.param = 1;
    p.max_metas = 2;
    p.max_macros = 1;
    p.max_groups = 1;
    p.meta_area_size = 2 * (KDR_META_HEAD_SIZE + 8 * KDR_ENTRY_SIZE);
    p.string_size = 256;
    p.group_area_size = 64;
    p.version = 12;
    p.name = "pointers";
    p.total_size = kdr_metalib_size_needed(&p);
    words.assign(static_cast<size_t>(p.total_size + 3) / 4, 0);
    if (kdr_init_metalib(words.data(), &p) != 0) __builtin_trap();
    auto* l = reinterpret_cast<kdr_metalib*>(words.data());
    const kdr_entry_def nums[] = {def("A", "short"), def("P", "int", "2", nullptr, KDR_ENTRY_POINTER),
                                  def("B", "tinyuint"), def("Q", "short", "4", "B", KDR_ENTRY_POINTER),
                                  def("L", "short", nullptr, nullptr, KDR_ENTRY_POINTER, "12")};
    const kdr_entry_def arr[] = {def("N", "tinyuint"), def("Items", "PNums", "3", "N"), def("T", "int")};
    kdr_meta_def m{};
    m.type_id = KDR_TYPE_STRUCT;
    m.version = "10";
    m.name = "PNums";
    m.entries = nums;
    m.entry_count = 5;
    if (kdr_add_meta(l, &m) != 0) __builtin_trap();
    m.name = "PArr";
    m.entries = arr;
    m.entry_count = 3;
    if (kdr_add_meta(l, &m) != 0) __builtin_trap();
    return l;
  }();
  return lib;
}

// Heap blocks behind the addresses of one host structure, each exactly sized.
using Blocks = std::vector<std::vector<uint8_t>>;

// Points every pointer entry of the PNums at base to a new block, filled
// from fill (or zeros).
void point_nums(const kdr_meta* nums, std::vector<uint8_t>* host, size_t base, Blocks* blocks,
                const std::vector<uint8_t>& fill) {
  const kdr_entry* es = kdr_meta_entries(nums);
  for (int32_t i = 0; i < nums->entry_count; ++i) {
    if (!(es[i].flags & KDR_ENTRY_POINTER)) continue;
    std::vector<uint8_t> block(static_cast<size_t>(es[i].host_unit * es[i].count));
    for (size_t k = 0; k < block.size() && !fill.empty(); ++k) block[k] = fill[(k + blocks->size()) % fill.size()];
    blocks->push_back(std::move(block));
    uint8_t* at = blocks->back().data();
    std::memcpy(host->data() + base + static_cast<size_t>(es[i].host_off), &at, sizeof at);
  }
}

// A host structure of meta m from fill (or zeros), its addresses leading to new blocks.
std::vector<uint8_t> pointed_host(const kdr_meta* m, const std::vector<uint8_t>& fill, Blocks* blocks) {
  std::vector<uint8_t> host(static_cast<size_t>(kdr_get_meta_size(m)), 0);
  for (size_t k = 0; k < host.size() && !fill.empty(); ++k) host[k] = fill[k % fill.size()];
  const kdr_meta* nums = kdr_get_meta_by_name(pointer_lib(), "PNums");
  if (m == nums) {
    point_nums(nums, &host, 0, blocks, fill);
  } else {
    const kdr_entry& items = kdr_meta_entries(m)[1];
    for (int32_t k = 0; k < items.count; ++k) {
      point_nums(nums, &host, static_cast<size_t>(items.host_off + k * items.host_unit), blocks, fill);
    }
  }
  return host;
}

void check_pointer_metas(const std::vector<uint8_t>& in, int32_t vk) {
  const kdr_metalib* lib = pointer_lib();
  const int32_t version = kVersions[vk];
  for (int32_t i = 0; i < lib->cur_metas; ++i) {
    const kdr_meta* m = kdr_get_meta_by_index(lib, i);
    kdr_plan* plan = nullptr;
    if (kdr_plan_build(m, version, &plan) != 0) __builtin_trap();
    // The input as host data and as the numbers behind its addresses.
    Blocks blocks;
    const std::vector<uint8_t> host = pointed_host(m, in, &blocks);
    same_pack(PlanHton{plan}, m, host, in[0] + 1u, version);
    std::vector<char> text((in.size() > 1 ? in[1] : 0u) * 4u + 1u);
    std::vector<uint8_t> shown(host);
    kdr_buffer t{reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(text.size())};
    kdr_buffer th{shown.data(), static_cast<int32_t>(shown.size())};
    kdr_sprintf(m, &t, &th, version);
    if (t.len < 0 || t.len >= static_cast<int32_t>(text.size())) __builtin_trap();
    // The input as network data, unpacked behind fresh addresses; what
    // unpacks packs, and packs the same once more.
    Blocks b1, b2;
    std::vector<uint8_t> h1 = pointed_host(m, {}, &b1), net(in), net1, net2;
    kdr_buffer h{h1.data(), static_cast<int32_t>(h1.size())}, n{net.data(), static_cast<int32_t>(net.size())};
    const int rc = kdr_ntoh(m, &h, &n, version);
    if (n.len < 0 || n.len > static_cast<int32_t>(net.size()) || h.len < 0 || h.len > static_cast<int32_t>(h1.size())) {
      __builtin_trap();
    }
    if (rc == 0) {
      if (pack(m, &h1, version, &net1) != 0) __builtin_trap();
      std::vector<uint8_t> h2 = pointed_host(m, {}, &b2);
      kdr_buffer h2b{h2.data(), static_cast<int32_t>(h2.size())}, n1{net1.data(), static_cast<int32_t>(net1.size())};
      if (!net1.empty() && kdr_ntoh(m, &h2b, &n1, version) != 0) __builtin_trap();
      if (!net1.empty() && (pack(m, &h2, version, &net2) != 0 || net1 != net2)) __builtin_trap();
    }
    kdr_plan_free(plan);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const int32_t vk = data[0] % 3;
  const int32_t version = kVersions[vk];
  const size_t room = data[1];
  const std::vector<uint8_t> net(data + 2, data + size);
  if (net.empty()) return 0;
  check_pointer_metas(net, vk);
  const kdr_metalib* lib = tvxapi_get_meta();
  for (int32_t i = 0; i < lib->cur_metas; ++i) {
    const kdr_meta* m = kdr_get_meta_by_index(lib, i);
    if (m->type_id != KDR_TYPE_STRUCT) continue;
    const size_t host_len = static_cast<size_t>(kdr_get_meta_size(m)) + room;
    const kdr_plan* plan = plan_of(lib, i, vk);
    same_unpack(PlanNtoh{plan}, m, net, host_len, version);
    const bool head = m == tvxapi_head_meta();
    if (head) same_unpack(tvxapi_head_ntoh, m, net, host_len, 11);
    // The input read as host data, packed into a room it picks.
    if (net.size() > 2) {
      const size_t pack_room = net[0] + 1u + (net[1] % 2 ? 0u : 512u);
      same_pack(PlanHton{plan}, m, net, pack_room, version);
      if (head) same_pack(tvxapi_head_hton, m, net, pack_room, 11);
    }
    std::vector<uint8_t> host1;
    if (unpack(m, net, host_len, version, &host1) != KDR_OK) continue;
    // Whatever unpacked is sound host data: it packs, and packing is stable.
    std::vector<uint8_t> net1, host2, net2;
    if (pack(m, &host1, version, &net1) != KDR_OK) __builtin_trap();
    same_pack(PlanHton{plan}, m, host1, net1.size() + 8, version);
    if (head) same_pack(tvxapi_head_hton, m, host1, net1.size() + 8, 11);
    if (unpack(m, net1, host_len, version, &host2) != KDR_OK) __builtin_trap();
    if (pack(m, &host2, version, &net2) != KDR_OK) __builtin_trap();
    if (net1 != net2) __builtin_trap();
  }
  return 0;
}
