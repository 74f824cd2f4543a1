// bench_ciphers.cpp -- throughput of the AES framing, MD5, Base64 and TEA-VX,
// with ratios against OpenSSL measured in the same run.
//
// Each figure is the best of 7 timed rounds of about 40 ms, ours and
// OpenSSL's alternating; ratio = ours / OpenSSL in MB/s.
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "aes_impl.h"
#include "korvo/base/md5.h"
#include "korvo/session/aes.h"
#include "korvo/session/tea.h"
#include "korvo/util/base64_codec.h"

namespace {

using Clock = std::chrono::steady_clock;
volatile uint8_t g_sink;  // keeps results alive

// Calls of `op` that take about 40 ms.
size_t batch_for(const std::function<void()>& op) {
  for (size_t reps = 1;; reps *= 2) {
    const auto t0 = Clock::now();
    for (size_t i = 0; i < reps; ++i) op();
    if (std::chrono::duration<double>(Clock::now() - t0).count() > 0.04) return reps;
  }
}

// MB/s is bytes times repetitions over seconds, divided by 1e6. For example, 1 MiB times 64 calls
// in 0.04 s gives 1048576 * 64 / 0.04 / 1e6 ≈ 1677.7.
double timed_mbps(size_t bytes, size_t reps, const std::function<void()>& op) {
  const auto t0 = Clock::now();
  for (size_t i = 0; i < reps; ++i) op();
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  return double(bytes) * double(reps) / s / 1e6;
}

// Best MB/s of each over `bytes` per call. Rounds alternate between the
// two so that a busy moment on the machine hits both alike.
struct pair_mbps {
  double ours, theirs;
};
// Each side's repeat count is found once. best starts at zero, so the first round's figures
// replace it.
pair_mbps compare(size_t bytes, const std::function<void()>& ours, const std::function<void()>& theirs) {
  const size_t reps_ours = batch_for(ours), reps_theirs = batch_for(theirs);
  pair_mbps best{0, 0};
  for (int round = 0; round < 7; ++round) {
    best.ours = std::max(best.ours, timed_mbps(bytes, reps_ours, ours));
    best.theirs = std::max(best.theirs, timed_mbps(bytes, reps_theirs, theirs));
  }
  return best;
}

// The same best-of-7 measurement for operations timed without an OpenSSL counterpart.
double throughput(size_t bytes, const std::function<void()>& op) {
  const size_t reps = batch_for(op);
  double best = 0;
  for (int round = 0; round < 7; ++round) best = std::max(best, timed_mbps(bytes, reps, op));
  return best;
}

// MISSED is judged only at the 1 MiB size; smaller sizes just print their ratio. For example, 800
// against 1000 MB/s is 0.80x, which meets a goal of 0.8 because only a ratio below the goal
// misses.
void row(const char* name, size_t size, pair_mbps m, double goal) {
  const double ours = m.ours, theirs = m.theirs;
  std::printf("%-22s %8zu  %10.1f  %10.1f  %6.2fx  (goal %.1fx%s)\n", name, size, ours, theirs, ours / theirs, goal,
              size == (1u << 20) && ours / theirs < goal ? ", MISSED" : "");
}

// The fixed seed gives every call the same bytes for a given length, so runs are comparable.
std::vector<uint8_t> random_bytes(size_t n) {
  std::mt19937 gen(12345);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(gen());
  return v;
}

}  // namespace

int main() {
  const size_t sizes[] = {64, 1024, 1u << 20};
  const uint8_t key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                           0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  // The key is expanded once here and reused by every timed call, as the OpenSSL contexts reuse
  // theirs.
  tvxapi_aes_key ctx;
  tvxapi_aes_set_key(&ctx, key);
  // OpenSSL keeps its expanded keys across calls, as a session keeps ours:
  // each call only resets the vector.
  EVP_CIPHER_CTX* evp_enc = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* evp_dec = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(evp_enc, EVP_aes_128_cbc(), nullptr, key, tvxapi_aes_framing_iv);
  EVP_DecryptInit_ex(evp_dec, EVP_aes_128_cbc(), nullptr, key, tvxapi_aes_framing_iv);
  // With padding off, the OpenSSL calls process exactly the n input bytes; every size here is a
  // multiple of 16.
  EVP_CIPHER_CTX_set_padding(evp_enc, 0);
  EVP_CIPHER_CTX_set_padding(evp_dec, 0);
  EVP_MD_CTX* evp_md = EVP_MD_CTX_new();
  // The MD5 algorithm is fetched once, so the timed digest does not look it up on each call.
  EVP_MD* md5_algo = EVP_MD_fetch(nullptr, "MD5", nullptr);

  std::printf("%-22s %8s  %10s  %10s  %7s\n", "operation", "bytes", "ours MB/s", "OpenSSL", "ratio");
  int failures = 0;
  for (size_t n : sizes) {
    const std::vector<uint8_t> plain = random_bytes(n);
    // The n + 64 bytes leave room beyond the plaintext; back's size is passed as the decipher
    // capacity through room.
    std::vector<uint8_t> cipher(n + 64), back(n + 64), ref(n + 64);
    int32_t clen = 0;

    // Our results are checked once before they are timed.
    int32_t room = int32_t(back.size());
    // clen, set here, is the ciphertext length that the decipher timing uses.
    tvxapi_aes_encipher(plain.data(), int32_t(n), &ctx, cipher.data(), &clen);
    if (tvxapi_aes_decipher(cipher.data(), clen, &ctx, back.data(), &room) != TVXAPI_AES_OK ||
        std::memcmp(back.data(), plain.data(), n) != 0) {
      std::printf("AES framing round trip FAILED at %zu bytes\n", n);
      ++failures;
    }

    // AES framing vs plain AES-128-CBC of the same plaintext.
    row("AES framing encipher", n,
        compare(
            n,
            [&] {
              tvxapi_aes_encipher(plain.data(), int32_t(n), &ctx, cipher.data(), &clen);
              g_sink = cipher[0];
            },
            [&] {
              int len = 0;
              EVP_EncryptInit_ex(evp_enc, nullptr, nullptr, nullptr, tvxapi_aes_framing_iv);
              EVP_EncryptUpdate(evp_enc, ref.data(), &len, plain.data(), int(n));
              g_sink = ref[0];
            }),
        0.8);
    row("AES framing decipher", n,
        compare(
            n,
            [&] {
              int32_t io = int32_t(back.size());
              tvxapi_aes_decipher(cipher.data(), clen, &ctx, back.data(), &io);
              g_sink = back[0];
            },
            [&] {
              int len = 0;
              EVP_DecryptInit_ex(evp_dec, nullptr, nullptr, nullptr, tvxapi_aes_framing_iv);
              // OpenSSL deciphers the first n bytes of the framing's ciphertext; only its speed is
              // compared.
              EVP_DecryptUpdate(evp_dec, ref.data(), &len, cipher.data(), int(n));
              g_sink = ref[0];
            }),
        0.8);

    uint8_t digest[16], digest_ref[16];
    unsigned int digest_len = 0;
    korvo_md5_buffer(digest, plain.data(), n);
    // The one-shot EVP_Digest serves only the correctness check; the timed loop uses the fetched
    // algorithm with the reused context.
    EVP_Digest(plain.data(), n, digest_ref, &digest_len, EVP_md5(), nullptr);
    if (std::memcmp(digest, digest_ref, 16) != 0) {
      std::printf("MD5 differs from OpenSSL at %zu bytes\n", n);
      ++failures;
    }
    row("MD5", n,
        compare(
            n,
            [&] {
              korvo_md5_buffer(digest, plain.data(), n);
              g_sink = digest[0];
            },
            [&] {
              unsigned int len = 0;
              EVP_DigestInit_ex(evp_md, md5_algo, nullptr);
              EVP_DigestUpdate(evp_md, plain.data(), n);
              EVP_DigestFinal_ex(evp_md, digest, &len);
              g_sink = digest[0];
            }),
        0.9);

    // Base64 needs 4 * ceil(n / 3) characters: for n = 64 that is 88, and the buffer of 64 * 4 / 3
    // + 8 = 93 also fits a terminator. For 1024 bytes, 1368 characters fit in 1373.
    std::vector<char> text(n * 4 / 3 + 8), text_ref(n * 4 / 3 + 8);
    base64_encode(plain.data(), int32_t(n), text.data(), uint32_t(text.size()));
    // EVP_EncodeBlock returns the text length without the terminator; both decoders are then given
    // that length.
    const int text_len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text_ref.data()), plain.data(), int(n));
    int32_t got = 0;
    if (std::strcmp(text.data(), text_ref.data()) != 0 ||
        base64_decode_n(text.data(), size_t(text_len), back.data(), int32_t(back.size()), &got) != BASE64_OK ||
        got != int32_t(n) || std::memcmp(back.data(), plain.data(), n) != 0) {
      std::printf("Base64 differs from OpenSSL at %zu bytes\n", n);
      ++failures;
    }
    row("Base64 encode", n,
        compare(
            n,
            [&] {
              base64_encode(plain.data(), int32_t(n), text.data(), uint32_t(text.size()));
              g_sink = uint8_t(text[0]);
            },
            [&] {
              EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text_ref.data()), plain.data(), int(n));
              g_sink = uint8_t(text_ref[0]);
            }),
        1.0);
    row("Base64 decode", n,
        compare(
            n,
            [&] {
              int32_t decoded = 0;
              base64_decode_n(text.data(), size_t(text_len), back.data(), int32_t(back.size()), &decoded);
              g_sink = back[0];
            },
            [&] {
              EVP_DecodeBlock(ref.data(), reinterpret_cast<const unsigned char*>(text.data()), text_len);
              g_sink = ref[0];
            }),
        1.0);

    // TEA-VX has no OpenSSL counterpart, so each direction is timed alone, with the same 16-byte
    // key.
    const double tea_e = throughput(n, [&] {
      tvxapi_teavx_encipher(plain.data(), int32_t(n), key, cipher.data(), &clen);
      g_sink = cipher[0];
    });
    const double tea_d = throughput(n, [&] {
      int32_t io = int32_t(back.size());
      tvxapi_teavx_decipher(cipher.data(), clen, key, back.data(), &io);
      g_sink = back[0];
    });
    std::printf("%-22s %8zu  %10.1f  (encipher)  %10.1f  (decipher)\n", "TEA-VX", n, tea_e, tea_d);
  }

  // The portable path alone, for processors without AES instructions.
  const size_t big = 1u << 20;
  const std::vector<uint8_t> data = random_bytes(big);
  std::vector<uint8_t> out(big);
  uint8_t iv[16];
  // Calls the table-based CBC routine directly on 1 MiB, big / 16 = 65536 blocks. iv is reset
  // before every call, so each run starts from the same chaining value.
  const double table_e = throughput(big, [&] {
    std::memcpy(iv, tvxapi_aes_framing_iv, 16);
    tvxapi_detail::aes_table_cbc_encrypt(ctx.enc.rk, data.data(), out.data(), big / 16, iv);
    g_sink = out[0];
  });
  const double table_d = throughput(big, [&] {
    std::memcpy(iv, tvxapi_aes_framing_iv, 16);
    tvxapi_detail::aes_table_cbc_decrypt(ctx.dec.rk, data.data(), out.data(), big / 16, iv);
    g_sink = out[0];
  });
  std::printf("%-22s %8zu  %10.1f  (encipher)  %10.1f  (decipher)\n", "AES-CBC tables only", big, table_e, table_d);
  // Reports which AES path the framing functions above used on this machine.
  std::printf("AES path in use: %s\n", tvxapi_detail::aes_hw_available() ? "AES instructions" : "tables");
  // The OpenSSL objects are released after their last use.
  EVP_MD_free(md5_algo);
  EVP_MD_CTX_free(evp_md);
  EVP_CIPHER_CTX_free(evp_dec);
  EVP_CIPHER_CTX_free(evp_enc);
  return failures == 0 ? 0 : 1;
}
