// cmd_pack.cpp -- `korvo pack`: build, edit, list, read and extract pack files through the pack file system (259).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "korvo/base/ascii.h"
#include "korvo/host/factory_host.h"
#include "korvo/pack/overview.h"
#include "korvo/pack/pack_path.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/owned.h"

namespace korvo_tool {
namespace {

namespace fs = std::filesystem;
using korvo::vfs::IVfsBuffer;
using korvo::vfs::IVfsFileSystem;
using korvo::vfs::kAttrFile;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::kOpenCreateAlways;
using korvo::vfs::kOpenExisting;
using korvo::vfs::kOpenReadOnly;
using korvo::vfs::Owned;
using korvo::vfs::VfsHandle;

bool ReadWhole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

// What the pack file system offers the command, and what it gives back.
class PackSession {
 public:
  ~PackSession() {
    if (fs_ && pack_ != kInvalidHandle) fs_->ClosePack(pack_);
  }

  // Reaches the component and opens the pack; false with *error set.
  bool Open(const GlobalOptions& options, const std::string& pack, int32_t mode, std::string* error) {
    if (!host_.Open(options.registry_path, error)) return false;
    fs_.reset(static_cast<IVfsFileSystem*>(host_.Create(IVfsFileSystem::kComponentIdPack)));
    if (!fs_ || !fs_->Init(nullptr)) {
      *error = "the pack file system component (259) could not be created";
      return false;
    }
    pack_ = fs_->OpenPack(pack.c_str(), mode);
    if (pack_ == kInvalidHandle) {
      *error = pack + ": cannot be opened as a pack";
      return false;
    }
    return true;
  }
  // Stores and closes the pack; false when the closing fails.
  bool Close() {
    const bool ok = fs_->ClosePack(pack_) != 0;
    pack_ = kInvalidHandle;
    return ok;
  }

  Owned<IVfsBuffer> NewBuffer(const std::string& bytes) {
    Owned<IVfsBuffer> buffer(static_cast<IVfsBuffer*>(host_.Create(IVfsBuffer::kComponentId)));
    const auto n = static_cast<int32_t>(bytes.size());
    if (!buffer || !buffer->Init(n, n)) return nullptr;
    if (n) std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
    return buffer;
  }
  bool Write(const std::string& path, const std::string& bytes) {
    if (bytes.size() > INT32_MAX) return false;
    const Owned<IVfsBuffer> buffer = NewBuffer(bytes);
    if (!buffer) return false;
    const int32_t stored = fs_->WriteFile(pack_, path.c_str(), buffer.get());
    return stored > 0 || (bytes.empty() && fs_->GetAttributes(pack_, path.c_str()) == kAttrFile);
  }
  bool Read(const std::string& path, std::string* out) {
    const Owned<IVfsBuffer> buffer(fs_->ReadFile(pack_, path.c_str()));
    if (!buffer) return false;
    out->assign(reinterpret_cast<const char*>(buffer->GetData()), static_cast<size_t>(buffer->GetSize()));
    return true;
  }
  // Every file's path in the order the recursive search reports them.
  std::vector<std::string> Files() {
    std::vector<std::string> files;
    VfsHandle find = fs_->FindFirst(pack_, "", /*recursive=*/1);
    if (find == kInvalidHandle) return files;
    do files.emplace_back(fs_->GetFindPath(find));
    while (fs_->FindNext(find));
    fs_->FindClose(find);
    return files;
  }

  IVfsFileSystem* fs() const { return fs_.get(); }
  VfsHandle pack() const { return pack_; }

 private:
  FactoryHost host_;
  Owned<IVfsFileSystem> fs_;  // given back after the pack closes, before the host
  VfsHandle pack_ = kInvalidHandle;
};

// Each file's stored size by its path without regard to case, as the
// overview reads it from the pack: the component does not report it. A
// table in compressed form gives none.
std::map<std::string, uint32_t> StoredSizes(const korvo::vfs::PackOverview& overview) {
  std::map<std::string, uint32_t> stored;
  for (const korvo::vfs::PackFileEntry& file : overview.files())
    stored[korvo::AsciiLower(file.path)] = file.storedSize;
  return stored;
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

int Create(const GlobalOptions& options, const std::string& pack, const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return Fail(kExitFailure, "pack create: " + dir + ": not a directory");
  std::vector<fs::path> entries;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) return Fail(kExitFailure, "pack create: " + dir + ": " + ec.message());
  std::sort(entries.begin(), entries.end());
  PackSession session;
  std::string error;
  if (!session.Open(options, pack, kOpenCreateAlways, &error)) return Fail(kExitFailure, "pack create: " + error);
  for (const fs::path& entry : entries) {
    const std::string relative = korvo::vfs::PackPathFromGeneric(fs::relative(entry, dir, ec).generic_string());
    if (fs::is_directory(entry, ec)) {
      if (session.fs()->CreatePath(session.pack(), (relative + korvo::vfs::kPackPathSeparator).c_str()) != 1)
        return Fail(kExitFailure, "pack create: cannot create directory " + relative);
      continue;
    }
    if (!fs::is_regular_file(entry, ec)) continue;
    std::string bytes;
    if (!ReadWhole(entry.string(), &bytes)) return Fail(kExitFailure, "pack create: " + entry.string() + ": cannot be read");
    if (!session.Write(relative, bytes)) return Fail(kExitFailure, "pack create: cannot store " + relative);
  }
  if (!session.Close()) return Fail(kExitFailure, "pack create: " + pack + ": cannot be stored");
  return kExitOk;
}

int Add(const GlobalOptions& options, const std::string& pack, const std::string& source, const std::string& path) {
  std::string bytes;
  if (!ReadWhole(source, &bytes)) return Fail(kExitFailure, "pack add: " + source + ": cannot be read");
  PackSession session;
  std::string error;
  if (!session.Open(options, pack, kOpenExisting, &error)) return Fail(kExitFailure, "pack add: " + error);
  if (!session.Write(path, bytes)) return Fail(kExitFailure, "pack add: cannot store " + path);
  if (!session.Close()) return Fail(kExitFailure, "pack add: " + pack + ": cannot be stored");
  return kExitOk;
}

int Remove(const GlobalOptions& options, const std::string& pack, const std::string& path, bool directory) {
  const char* what = directory ? "pack rmdir: " : "pack rm: ";
  PackSession session;
  std::string error;
  if (!session.Open(options, pack, kOpenExisting, &error)) return Fail(kExitFailure, what + error);
  // A pack knows a directory only by a path ending in a separator; the
  // command names it either way.
  const bool spelt = path.empty() || path.back() == '\\' || path.back() == '/';
  const std::string dir_path = spelt ? path : path + "\\";
  const int32_t ok = directory ? session.fs()->DeleteDir(session.pack(), dir_path.c_str())
                               : session.fs()->DeleteFile(session.pack(), path.c_str());
  if (!ok) return Fail(kExitFailure, what + path + ": no such " + (directory ? "directory" : "file"));
  if (!session.Close()) return Fail(kExitFailure, what + pack + ": cannot be stored");
  return kExitOk;
}

int List(const GlobalOptions& options, const std::string& pack) {
  PackSession session;
  std::string error;
  if (!session.Open(options, pack, kOpenReadOnly, &error)) return Fail(kExitFailure, "pack list: " + error);
  korvo::vfs::PackOverview overview;
  overview.Open(pack);  // without it every stored size shows as unknown
  const std::map<std::string, uint32_t> sizes = StoredSizes(overview);
  for (const std::string& path : session.Files()) {
    std::string content;
    if (!session.Read(path, &content)) return Fail(kExitFailure, "pack list: " + path + ": cannot be read");
    auto it = sizes.find(korvo::AsciiLower(path));
    const std::string stored = it == sizes.end() ? "-" : std::to_string(it->second);
    std::printf("%s\t%zu\t%s\n", path.c_str(), content.size(), stored.c_str());
  }
  return std::fflush(stdout) == 0 ? kExitOk : Fail(kExitFailure, "cannot write standard output");
}

int Cat(const GlobalOptions& options, const std::string& pack, const std::string& path) {
  PackSession session;
  std::string error;
  if (!session.Open(options, pack, kOpenReadOnly, &error)) return Fail(kExitFailure, "pack cat: " + error);
  std::string content;
  if (!session.Read(path, &content)) return Fail(kExitFailure, "pack cat: " + path + ": cannot be read");
  if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size() || std::fflush(stdout) != 0)
    return Fail(kExitFailure, "cannot write standard output");
  return kExitOk;
}

int Extract(const GlobalOptions& options, const std::string& pack, const std::string& dir) {
  PackSession session;
  std::string error;
  if (!session.Open(options, pack, kOpenReadOnly, &error)) return Fail(kExitFailure, "pack extract: " + error);
  for (const std::string& path : session.Files()) {
    fs::path relative;
    if (!NativeRelative(path, &relative)) return Fail(kExitFailure, "pack extract: unsafe name " + path);
    std::string content;
    if (!session.Read(path, &content)) return Fail(kExitFailure, "pack extract: " + path + ": cannot be read");
    const fs::path target = fs::path(dir) / relative;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) return Fail(kExitFailure, "pack extract: " + target.string() + ": cannot be written");
  }
  return kExitOk;
}

int Info(const GlobalOptions& options, const std::string& pack) {
  PackSession session;
  std::string error;
  if (!session.Open(options, pack, kOpenReadOnly, &error)) return Fail(kExitFailure, "pack info: " + error);
  korvo::vfs::PackOverview overview;
  if (!overview.Open(pack)) return Fail(kExitFailure, "pack info: " + pack + ": cannot be read");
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
