// random_bytes.cpp -- framing random bytes from a per-thread generator seeded once.
#include "random_bytes.h"

#include <random>

namespace tvxapi_detail {

void random_bytes(uint8_t* out, size_t n) {
  // One generator per thread: no lock on the packet path, and threads that
  // start together still get different seeds from the device.
  thread_local std::mt19937_64 gen{[] {
    std::random_device dev;
    std::seed_seq seq{dev(), dev(), dev(), dev()};
    return std::mt19937_64(seq);
  }()};
  while (n > 0) {
    uint64_t v = gen();
    for (int i = 0; i < 8 && n > 0; ++i, --n) {
      *out++ = uint8_t(v);
      v >>= 8;
    }
  }
}

}  // namespace tvxapi_detail
