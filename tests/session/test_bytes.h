// test_bytes.h -- hex conversion and deterministic filler bytes for the cipher tests.
#ifndef KORVO_TESTS_SESSION_TEST_BYTES_H
#define KORVO_TESTS_SESSION_TEST_BYTES_H

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes from_hex(const std::string& hex) {
  Bytes out;
  // Reads two hex digits at a time and drops a trailing odd digit, so "abc" gives one byte, 0xab.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

inline std::string to_hex(const uint8_t* p, size_t n) {
  // Writes the high nibble first in lower-case hex, so byte 171 gives "ab".
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

inline std::string to_hex(const Bytes& b) { return to_hex(b.data(), b.size()); }

inline Bytes filler(size_t n, uint32_t seed) {
  // The same seed always gives the same bytes, and a shorter run is a prefix of a longer one with
  // that seed. Each byte is the low 8 bits of one mt19937 output.
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(gen());
  return b;
}

// Copies the characters without a terminating zero.
inline Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

#endif
