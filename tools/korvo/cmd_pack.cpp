// cmd_pack.cpp -- `korvo pack`: build, edit, list, read and extract pack files through the pack file system (259).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "failure_cause.h"
#include "korvo/base/ascii.h"
#include "korvo/pack/overview.h"
#include "korvo/pack/pack_path.h"
#include "korvo/vfs/file_system.h"
#include "native_file.h"
#include "pack_session.h"
#include "pack_source_tree.h"

namespace korvo_tool {
namespace {

namespace fs = std::filesystem;
using korvo::vfs::kOpenCreateAlways;
using korvo::vfs::kOpenExisting;
using korvo::vfs::kOpenReadOnly;

// Each file's record by its path without regard to case, with the sizes
// the table keeps: listing reads no content. A table in compressed form
// gives none (see PackOverview::records_read).
std::map<std::string, const korvo::vfs::PackFileEntry*> RecordsByPath(const korvo::vfs::PackOverview& overview) {
  std::map<std::string, const korvo::vfs::PackFileEntry*> records;
  for (const korvo::vfs::PackFileEntry& file : overview.files()) records[korvo::AsciiLower(file.path)] = &file;
  return records;
}

// A pack path as a native relative path, refusing names that would lead
// outside the target directory.
bool NativeRelative(const std::string& path, fs::path* out) {
  fs::path result;
  for (const std::string& part : korvo::vfs::SplitPackPath(path)) {
    if (part.empty() || part == "." || part == ".." || part.find_first_of("/:") != std::string::npos) return false;
    result /= part;
  }
  *out = result;
  return true;
}

// A line on standard error for an entry a command passes over; the command
// goes on, and ends with the status this returns.
int Report(const std::string& message) {
  std::fflush(stdout);  // keep the lines in order when both streams share a terminal
  return Fail(kExitFailure, message);
}

// Stores and closes the pack, saying so when that fails.
int Store(PackSession& session, const std::string& what, const std::string& pack) {
  std::string cause;
  if (session.Close(&cause)) return kExitOk;
  return Fail(kExitFailure, what + pack + ": not stored" + (cause.empty() ? "" : ": " + cause));
}

int Create(const GlobalOptions& options, const std::string& pack, const std::string& dir) {
  const std::string what = "pack create: ";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    const std::string problem = NativeFileProblem(dir);
    return Fail(kExitFailure, what + dir + ": " + (problem.empty() ? "not a directory" : problem));
  }
  // The whole tree is checked before the pack is opened: one that cannot
  // be stored as it is leaves an existing pack as it was.
  std::vector<std::string> problems;
  const std::vector<PackSourceEntry> entries = ScanPackSource(dir, &problems);
  for (const std::string& problem : problems) Report(what + problem);
  if (!problems.empty()) return kExitFailure;
  PackSession session;
  std::string error, cause;
  if (!session.Open(options, pack, kOpenCreateAlways, &error)) return Fail(kExitFailure, what + error);
  for (const PackSourceEntry& entry : entries) {
    if (entry.directory) {
      if (!session.CreateDirectory(entry.pack_path, &cause)) return Fail(kExitFailure, what + entry.pack_path + ": " + cause);
      continue;
    }
    std::string bytes;
    cause = ReadNativeFile(entry.native.string(), &bytes);
    if (!cause.empty()) return Fail(kExitFailure, what + entry.native.string() + ": " + cause);
    if (!session.Write(entry.pack_path, bytes, &cause)) return Fail(kExitFailure, what + entry.pack_path + ": " + cause);
  }
  return Store(session, what, pack);
}

int Add(const GlobalOptions& options, const std::string& pack, const std::string& source, const std::string& path) {
  const std::string what = "pack add: ";
  std::string bytes;
  std::string cause = ReadNativeFile(source, &bytes);
  if (!cause.empty()) return Fail(kExitFailure, what + source + ": " + cause);
  PackSession session;
  std::string error;
  if (!session.Open(options, pack, kOpenExisting, &error)) return Fail(kExitFailure, what + error);
  if (!session.Write(path, bytes, &cause)) return Fail(kExitFailure, what + path + ": " + cause);
  return Store(session, what, pack);
}

int Remove(const GlobalOptions& options, const std::string& pack, const std::string& path, bool directory) {
  const std::string what = directory ? "pack rmdir: " : "pack rm: ";
  PackSession session;
  std::string error, cause;
  if (!session.Open(options, pack, kOpenExisting, &error)) return Fail(kExitFailure, what + error);
  const bool removed = directory ? session.RemoveDirectory(path, &cause) : session.RemoveFile(path, &cause);
  if (!removed) return Fail(kExitFailure, what + path + ": " + cause);
  return Store(session, what, pack);
}

// Sizes as the table keeps them; a file it gives none for (a table in
// compressed form) shows "-" for both.
int List(const GlobalOptions& options, const std::string& pack) {
  PackSession session;
  std::string error;
  if (!session.Open(options, pack, kOpenReadOnly, &error)) return Fail(kExitFailure, "pack list: " + error);
  korvo::vfs::PackOverview overview;
  overview.Open(pack);
  const auto records = RecordsByPath(overview);
  for (const std::string& path : session.Files()) {
    const auto it = records.find(korvo::AsciiLower(path));
    if (it == records.end())
      std::printf("%s\t-\t-\n", path.c_str());
    else
      std::printf("%s\t%u\t%u\n", path.c_str(), it->second->decodedSize, it->second->storedSize);
  }
  return std::fflush(stdout) == 0 ? kExitOk : Fail(kExitFailure, "cannot write standard output");
}

int Cat(const GlobalOptions& options, const std::string& pack, const std::string& path) {
  PackSession session;
  std::string error, cause;
  if (!session.Open(options, pack, kOpenReadOnly, &error)) return Fail(kExitFailure, "pack cat: " + error);
  std::string content;
  if (!session.Read(path, &content, &cause)) return Fail(kExitFailure, "pack cat: " + path + ": " + cause);
  if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size() || std::fflush(stdout) != 0)
    return Fail(kExitFailure, "cannot write standard output");
  return kExitOk;
}

// Every file it can; each one it cannot gets a line, and the status is 1.
int Extract(const GlobalOptions& options, const std::string& pack, const std::string& dir) {
  const std::string what = "pack extract: ";
  PackSession session;
  std::string error, cause;
  if (!session.Open(options, pack, kOpenReadOnly, &error)) return Fail(kExitFailure, what + error);
  int status = kExitOk;
  for (const std::string& path : session.Files()) {
    fs::path relative;
    if (!NativeRelative(path, &relative)) {
      status = Report(what + path + ": name refused (it would lead outside " + dir + ")");
      continue;
    }
    std::string content;
    if (!session.Read(path, &content, &cause)) {
      status = Report(what + path + ": " + cause);
      continue;
    }
    const fs::path target = fs::path(dir) / relative;
    cause = WriteNativeFile(target, content);
    if (!cause.empty()) status = Report(what + target.string() + ": " + cause);
  }
  return status;
}

int Info(const GlobalOptions& options, const std::string& pack) {
  PackSession session;
  std::string error;
  if (!session.Open(options, pack, kOpenReadOnly, &error)) return Fail(kExitFailure, "pack info: " + error);
  korvo::vfs::PackOverview overview;
  if (!overview.Open(pack)) return Fail(kExitFailure, "pack info: " + pack + ": not a pack");
  const korvo::vfs::PackHead& head = overview.head();
  std::printf("unit size\t%u\nfree units\t%u\nfree head\t%u\ndata end\t%u\ninfoA\t%u\ninfoB\t%u\nlabel\t%s\n"
              "records\t%u\n",
              head.unitSize, head.freeUnits, head.freeHead, head.dataEnd, head.infoA, head.infoB,
              overview.label().c_str(), overview.record_count());
  return std::fflush(stdout) == 0 ? kExitOk : Fail(kExitFailure, "cannot write standard output");
}

}  // namespace

int RunPack(const GlobalOptions& options, const std::vector<std::string>& args) {
  struct Sub {
    const char* name;
    size_t arity;
  };
  static const Sub kSubs[] = {{"create", 2}, {"add", 3}, {"rm", 2}, {"rmdir", 2},
                              {"list", 1},   {"cat", 2}, {"extract", 2}, {"info", 1}};
  if (args.empty()) return Fail(kExitUsage, "pack needs a subcommand (see korvo pack --help)");
  const std::string& sub = args[0];
  for (const Sub& s : kSubs) {
    if (sub != s.name) continue;
    if (args.size() != s.arity + 1)
      return Fail(kExitUsage, "pack " + sub + " takes " + std::to_string(s.arity) + " argument(s) (see korvo pack --help)");
    if (sub == "create") return Create(options, args[1], args[2]);
    if (sub == "add") return Add(options, args[1], args[2], args[3]);
    if (sub == "rm") return Remove(options, args[1], args[2], false);
    if (sub == "rmdir") return Remove(options, args[1], args[2], true);
    if (sub == "list") return List(options, args[1]);
    if (sub == "cat") return Cat(options, args[1], args[2]);
    if (sub == "extract") return Extract(options, args[1], args[2]);
    return Info(options, args[1]);
  }
  return Fail(kExitUsage, "unknown pack subcommand '" + sub + "' (see korvo pack --help)");
}

}  // namespace korvo_tool
