// cmd_base64.cpp -- `korvo base64 encode|decode`: standard input to standard
// output through the Base64 component (7), a piece at a time.
#include <cstdio>
#include <string>
#include <vector>

#include "korvo/base64.h"
#include "commands.h"
#include "korvo/host/factory_host.h"

namespace korvo_tool {
namespace {

// Whole groups: 3 bytes encode to 4 characters, so pieces of a multiple of
// 3 bytes encode to texts that simply follow one another.
constexpr size_t kEncodePiece = 3 * 16384;
constexpr size_t kDecodePiece = 65536;

bool IsAlphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

int Encode(korvo::IBase64* codec) {
  std::vector<unsigned char> piece(kEncodePiece);
  std::vector<char> text(kEncodePiece / 3 * 4 + 1);
  bool wrote = false;
  for (;;) {
    const size_t got = std::fread(piece.data(), 1, piece.size(), stdin);
    if (got > 0) {
      if (!codec->Encode(piece.data(), static_cast<int32_t>(got), text.data(), static_cast<uint32_t>(text.size())))
        return Fail(kExitFailure, "base64 encode: the Base64 component refused the input");
      std::fputs(text.data(), stdout);
      wrote = true;
    }
    if (got < piece.size()) break;
  }
  if (std::ferror(stdin)) return Fail(kExitFailure, "base64 encode: cannot read standard input");
  if (wrote) std::fputc('\n', stdout);
  return kExitOk;
}

// Decodes text whose alphabet characters number `valid`: the component
// reports no length, so the caller gives exactly the room they fill.
bool DecodeText(korvo::IBase64* codec, const std::string& text, size_t valid, std::vector<unsigned char>& out) {
  const size_t bytes = valid / 4 * 3 + (valid % 4 >= 2 ? valid % 4 - 1 : 0);
  if (bytes == 0) return true;
  out.resize(bytes);
  if (!codec->Decode(text.c_str(), out.data(), static_cast<int32_t>(bytes))) return false;
  return std::fwrite(out.data(), 1, bytes, stdout) == bytes;
}

int Decode(korvo::IBase64* codec) {
  // Text still waiting for the rest of its group of four characters.
  std::string pending;
  size_t pending_valid = 0;
  std::vector<char> piece(kDecodePiece);
  std::vector<unsigned char> out;
  for (;;) {
    const size_t got = std::fread(piece.data(), 1, piece.size(), stdin);
    // Everything up to the end of the last whole group goes now.
    size_t cut = 0;
    for (size_t i = 0; i < got; ++i) {
      const unsigned char c = static_cast<unsigned char>(piece[i]);
      if (c == 0) return Fail(kExitFailure, "base64 decode: the input is not text (it holds a zero byte)");
      if (IsAlphabet(c) && ++pending_valid % 4 == 0) cut = i + 1;
    }
    pending.append(piece.data(), cut);
    if (cut > 0) {
      const size_t whole = pending_valid - pending_valid % 4;
      if (!DecodeText(codec, pending, whole, out)) return Fail(kExitFailure, "base64 decode: decoding failed");
      pending.clear();
      pending_valid -= whole;
    }
    pending.append(piece.data() + cut, got - cut);
    if (got < piece.size()) break;
  }
  if (std::ferror(stdin)) return Fail(kExitFailure, "base64 decode: cannot read standard input");
  if (!DecodeText(codec, pending, pending_valid, out)) return Fail(kExitFailure, "base64 decode: decoding failed");
  return kExitOk;
}

}  // namespace

int RunBase64(const GlobalOptions& options, const std::vector<std::string>& args) {
  if (args.size() != 1 || (args[0] != "encode" && args[0] != "decode"))
    return Fail(kExitUsage, "base64 needs exactly one of encode or decode (see korvo base64 --help)");
  FactoryHost host;
  std::string error;
  if (!host.Open(options.registry_path, &error)) return Fail(kExitFailure, error);
  auto* codec = host.CreateAs<korvo::IBase64>();
  if (!codec) return Fail(kExitFailure, "the Base64 component (7) could not be created");
  int status = args[0] == "encode" ? Encode(codec) : Decode(codec);
  codec->Release(0);
  if (std::fflush(stdout) != 0 && status == kExitOk) status = Fail(kExitFailure, "cannot write standard output");
  return status;
}

}  // namespace korvo_tool
