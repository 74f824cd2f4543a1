// cmd_md5.cpp -- `korvo md5 FILE...`: each file's MD5 digest through the
// digest component (65), one line per file as md5sum prints it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "korvo/digest.h"
#include "commands.h"
#include "korvo/host/factory_host.h"

namespace korvo_tool {
namespace {

// A name with a backslash or a line break is written escaped, the line
// then starting with a backslash, so that every line stays one record.
std::string EscapedName(const std::string& name, bool* escaped) {
  std::string out;
  *escaped = false;
  for (char c : name) {
    if (c == '\\') {
      out += "\\\\";
      *escaped = true;
    } else if (c == '\n') {
      out += "\\n";
      *escaped = true;
    } else {
      out += c;
    }
  }
  return out;
}

// Why a file gave no digest, in the user's terms.
std::string WhyUnreadable(const std::string& name) {
  std::error_code ec;
  const auto status = std::filesystem::status(name, ec);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "is a directory";
  return "cannot be read";
}

}  // namespace

int RunMd5(const GlobalOptions& options, const std::vector<std::string>& args) {
  if (args.empty()) return Fail(kExitUsage, "md5 needs at least one file (see korvo md5 --help)");
  FactoryHost host;
  std::string error;
  if (!host.Open(options.registry_path, &error)) return Fail(kExitFailure, error);
  auto* digester = host.CreateAs<korvo::IDigest>();
  if (!digester) return Fail(kExitFailure, "the digest component (65) could not be created");

  int status = kExitOk;
  for (const std::string& name : args) {
    uint8_t digest[korvo::kDigestLength];
    if (!digester->DigestFile(digest, name.c_str())) {
      std::fflush(stdout);  // keep the lines in order when both streams share a terminal
      status = Fail(kExitFailure, "md5: " + name + ": " + WhyUnreadable(name));
      continue;
    }
    bool escaped = false;
    const std::string shown = EscapedName(name, &escaped);
    std::printf("%s", escaped ? "\\" : "");
    for (uint8_t b : digest) std::printf("%02x", b);
    std::printf("  %s\n", shown.c_str());
  }
  digester->Release(0);
  if (std::fflush(stdout) != 0 && status == kExitOk) status = Fail(kExitFailure, "cannot write standard output");
  return status;
}

}  // namespace korvo_tool
