// cmd_cipher.cpp -- `korvo tea` and `korvo aes`: standard input enciphered or
// deciphered with a 16-byte key, in the session protocol's two framings.
// TEA-VX goes through the symmetric cipher component (64); no component
// serves AES, so its framing comes from the session library itself.
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "korvo/session/aes.h"
#include "korvo/symmetric_cipher.h"
#include "commands.h"
#include "korvo/host/factory_host.h"

namespace korvo_tool {
namespace {

using Bytes = std::vector<uint8_t>;

// Room for a framing's overhead beyond the input (at most 21 bytes).
constexpr size_t kOverheadRoom = 32;
// Input is capped so that input plus framing overhead still fits an int32_t, which makes the later
// int32_t casts exact: INT32_MAX 2147483647 minus 32 leaves 2147483615 bytes, and adding at most
// 21 bytes of overhead stays below INT32_MAX.
constexpr size_t kMaxInput = size_t(std::numeric_limits<int32_t>::max()) - kOverheadRoom;

// The parsed command line: encrypt false means decrypt, and key is filled only by ParseKey.
struct CipherArgs {
  bool encrypt = false;
  uint8_t key[korvo::kSymmetricKeyLength] = {};
};

// Gives 0 to 15 for a hex digit of either case, and -1 for any other character, which ParseKey
// takes as a refusal.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits per key byte, the first one the high nibble, so "3f..." gives key[0] = 3 << 4 | 15 =
// 0x3f. A wrong length is refused before any byte is written, but a bad digit later on leaves the
// earlier bytes already filled in.
bool ParseKey(const std::string& hex, uint8_t key[korvo::kSymmetricKeyLength]) {
  if (hex.size() != 2 * korvo::kSymmetricKeyLength) return false;
  for (size_t i = 0; i < korvo::kSymmetricKeyLength; ++i) {
    const int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    key[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

// "encrypt|decrypt --key HEX32" (or --key=HEX32). 0, or the usage status
// after the message.
int ParseArgs(const char* command, const std::vector<std::string>& args, CipherArgs* out) {
  // One suffix is built for all the usage messages of this command.
  const std::string see = std::string(" (see korvo ") + command + " --help)";
  std::string direction, key;
  bool have_key = false;
  // Arguments may come in any order. A repeated --key keeps the last value, and a second direction
  // word, even the same one, falls through to the unexpected-argument branch.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--key") {
      // A --key with nothing after it is refused here, not taken as an empty key.
      if (i + 1 >= args.size()) return Fail(kExitUsage, std::string(command) + ": --key needs a value" + see);
      key = args[++i];
      have_key = true;
    } else if (a.compare(0, 6, "--key=") == 0) {
      key = a.substr(6);
      have_key = true;
    } else if ((a == "encrypt" || a == "decrypt") && direction.empty()) {
      direction = a;
    } else {
      return Fail(kExitUsage, std::string(command) + ": unexpected argument '" + a + "'" + see);
    }
  }
  // The checks run in this order, so a missing direction is reported even when the key is also
  // missing or malformed.
  if (direction.empty()) return Fail(kExitUsage, std::string(command) + " needs encrypt or decrypt" + see);
  if (!have_key) return Fail(kExitUsage, std::string(command) + " needs --key HEX32" + see);
  if (!ParseKey(key, out->key))
    return Fail(kExitUsage, std::string(command) + ": the key must be 32 hexadecimal digits (16 bytes)");
  out->encrypt = direction == "encrypt";
  return kExitOk;
}

// All of standard input; false when it cannot be read or is too large for
// the framings' 32-bit lengths.
bool ReadInput(const char* command, Bytes* data, int* status) {
  // Input is read in 64 KiB pieces through a buffer on the stack.
  uint8_t piece[65536];
  size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, stdin)) > 0) {
    // The limit is checked before appending, so data never grows past kMaxInput. The partial data
    // stays behind, but the caller stops on false.
    if (data->size() + got > kMaxInput) {
      *status = Fail(kExitFailure, std::string(command) + ": the input is too large (at most 2 GiB)");
      return false;
    }
    data->insert(data->end(), piece, piece + got);
  }
  // A short fread means either end of file or an error, and ferror tells the two apart.
  if (std::ferror(stdin)) {
    *status = Fail(kExitFailure, std::string(command) + ": cannot read standard input");
    return false;
  }
  return true;
}

// Writes the whole result, or nothing at all on failure before this point.
int WriteOutput(const uint8_t* data, size_t len) {
  // The flush is checked as well, because a buffered write can fail only when it is flushed.
  if (std::fwrite(data, 1, len, stdout) != len || std::fflush(stdout) != 0)
    return Fail(kExitFailure, "cannot write standard output");
  return kExitOk;
}

int RunTeaWith(korvo::ISymmetricCipher* cipher, const CipherArgs& a, const Bytes& in) {
  // This cast is exact because ReadInput capped the size at kMaxInput.
  const int32_t in_len = static_cast<int32_t>(in.size());
  const uint8_t kNothing = 0;
  const void* src = in.empty() ? &kNothing : in.data();  // the component refuses a null source
  if (a.encrypt) {
    // A negative length means the input is too large. Encipher's return value is not looked at:
    // success is judged by out_len, which starts at 0, matching the announced length.
    const int32_t room = cipher->GetCipherLength(in_len);
    if (room < 0) return Fail(kExitFailure, "tea encrypt: the input is too large");
    Bytes out(static_cast<size_t>(room));
    int32_t out_len = 0;
    cipher->Encipher(src, in_len, a.key, out.data(), &out_len);
    if (out_len != room) return Fail(kExitFailure, "tea encrypt: the cipher component refused the input");
    return WriteOutput(out.data(), static_cast<size_t>(out_len));
  }
  Bytes out(in.size() + 1);  // never empty, so there is always an output buffer
  // out_len holds the input length going into the call and is used as the number of bytes to write
  // afterwards.
  int32_t out_len = in_len;
  if (!cipher->Decipher(src, in_len, a.key, out.data(), &out_len))
    return Fail(kExitFailure,
                "tea decrypt: the input does not decipher with this key (wrong key, or not TEA-VX ciphertext: "
                "its length must be a multiple of 8 and at least 16)");
  return WriteOutput(out.data(), static_cast<size_t>(out_len));
}

// The key is expanded into ctx first, so a refused key fails before any input is touched.
int RunAesWith(const CipherArgs& a, Bytes& in) {
  tvxapi_aes_key ctx;
  if (tvxapi_aes_set_key(&ctx, a.key) != TVXAPI_AES_OK) return Fail(kExitFailure, "aes: the key was refused");
  const int32_t in_len = static_cast<int32_t>(in.size());
  if (a.encrypt) {
    // An empty input is refused before the framing length is asked for.
    if (in.empty()) return Fail(kExitFailure, "aes encrypt: the AES framing cannot carry an empty input");
    const int32_t room = tvxapi_aes_framing_length(in_len);
    if (room < 0) return Fail(kExitFailure, "aes encrypt: the input is too large");
    Bytes out(static_cast<size_t>(room));
    int32_t out_len = 0;
    if (tvxapi_aes_encipher(in.data(), in_len, &ctx, out.data(), &out_len) != TVXAPI_AES_OK)
      return Fail(kExitFailure, "aes encrypt: enciphering failed");
    return WriteOutput(out.data(), static_cast<size_t>(out_len));
  }
  // The ciphertext length is checked here so that a malformed length gets its own message rather
  // than the library's error text.
  if (in.empty() || in.size() % TVXAPI_AES_BLOCK_LEN != 0)
    return Fail(kExitFailure, "aes decrypt: not AES-framed ciphertext (its length must be a positive multiple of 16)");
  // The output is sized to the input, and out_len starts at the input length, as in the TEA
  // branch.
  Bytes out(in.size());
  int32_t out_len = in_len;
  const int r = tvxapi_aes_decipher(in.data(), in_len, &ctx, out.data(), &out_len);
  // The library's status code is turned into text by tvxapi_aes_strerror.
  if (r != TVXAPI_AES_OK)
    return Fail(kExitFailure, std::string("aes decrypt: the input does not decipher with this key (") +
                                  tvxapi_aes_strerror(r) + ")");
  return WriteOutput(out.data(), static_cast<size_t>(out_len));
}

}  // namespace

// Arguments are parsed before the factory is opened, so usage errors need no library. Once the
// cipher exists it gets Release(0) on every path, including a failed read.
int RunTea(const GlobalOptions& options, const std::vector<std::string>& args) {
  CipherArgs a;
  if (int status = ParseArgs("tea", args, &a)) return status;
  FactoryHost host;
  std::string error;
  if (!host.Open(options.registry_path, &error)) return Fail(kExitFailure, error);
  auto* cipher = host.CreateAs<korvo::ISymmetricCipher>();
  if (!cipher) return Fail(kExitFailure, "the symmetric cipher component (64) could not be created");
  Bytes in;
  int status = kExitOk;
  // On a failed read, ReadInput has already set status to the failure.
  if (ReadInput(a.encrypt ? "tea encrypt" : "tea decrypt", &in, &status)) status = RunTeaWith(cipher, a, in);
  cipher->Release(0);
  return status;
}

// No factory is opened here: AES is served directly by the session library.
int RunAes(const GlobalOptions& options, const std::vector<std::string>& args) {
  CipherArgs a;
  if (int status = ParseArgs("aes", args, &a)) return status;
  Bytes in;
  int status = kExitOk;
  if (!ReadInput(a.encrypt ? "aes encrypt" : "aes decrypt", &in, &status)) return status;
  return RunAesWith(a, in);
}

}  // namespace korvo_tool
