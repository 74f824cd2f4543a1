// Fuzz target: arbitrary bytes unpacked with kdr_ntoh against every meta of the built-in "tvxapi".
//
// Input: byte 0 picks the version (0, 10 or 11), byte 1 the host room beyond
// the meta's size, the rest is network data. Buffers are exactly sized heap
// blocks, so any access past them is caught. What unpacks must pack again,
// and what that packs must unpack and pack to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "korvo/kdr/net.h"
#include "korvo/session/tvxapi_metalib.h"

namespace {

constexpr int32_t kVersions[] = {0, 10, 11};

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

int pack(const kdr_meta* m, std::vector<uint8_t>* host, int32_t version, std::vector<uint8_t>* net) {
  net->assign(host->size() * 2 + 64, 0);
  kdr_buffer n{net->data(), static_cast<int32_t>(net->size())};
  kdr_buffer h{host->data(), static_cast<int32_t>(host->size())};
  const int rc = kdr_hton(m, &n, &h, version);
  if (n.len < 0 || n.len > static_cast<int32_t>(net->size())) __builtin_trap();
  net->resize(static_cast<size_t>(n.len));
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const int32_t version = kVersions[data[0] % 3];
  const size_t room = data[1];
  const std::vector<uint8_t> net(data + 2, data + size);
  if (net.empty()) return 0;
  const kdr_metalib* lib = tvxapi_get_meta();
  for (int32_t i = 0; i < lib->cur_metas; ++i) {
    const kdr_meta* m = kdr_get_meta_by_index(lib, i);
    if (m->type_id != KDR_TYPE_STRUCT) continue;
    const size_t host_len = static_cast<size_t>(kdr_get_meta_size(m)) + room;
    std::vector<uint8_t> host1;
    if (unpack(m, net, host_len, version, &host1) != KDR_OK) continue;
    // Whatever unpacked is sound host data: it packs, and packing is stable.
    std::vector<uint8_t> net1, host2, net2;
    if (pack(m, &host1, version, &net1) != KDR_OK) __builtin_trap();
    if (unpack(m, net1, host_len, version, &host2) != KDR_OK) __builtin_trap();
    if (pack(m, &host2, version, &net2) != KDR_OK) __builtin_trap();
    if (net1 != net2) __builtin_trap();
  }
  return 0;
}
