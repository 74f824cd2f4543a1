// cmd_vfs.cpp -- `korvo vfs`: read, list, copy and move files through the file system manager (260).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "korvo/vfs/file_system.h"
#include "korvo/vfs/file_system_manager.h"
#include "commands.h"
#include "korvo/host/factory_host.h"
#include "korvo/host/vfs_manager_hold.h"

namespace korvo_tool {
namespace {

namespace fs = std::filesystem;
using korvo::vfs::IVfsBuffer;
using korvo::vfs::IVfsFileSystem;
using korvo::vfs::IVfsFileSystemManager;
using korvo::vfs::kAttrAbsent;
using korvo::vfs::kAttrDirectory;
using korvo::vfs::kAttrFile;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::kOpenExisting;
using korvo::vfs::kOpenOrCreate;
using korvo::vfs::kOpenReadOnly;
using korvo::vfs::VfsHandle;


bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The manager as one command uses it: reached through the factory and
// initialised; every root it opened is closed, every mount dropped and the
// manager ended when the command ends, however it ends.
class ManagerSession {
 public:
  // The roots first; the hold then unmounts and ends the manager.
  ~ManagerSession() {
    if (manager_)
      for (VfsHandle root : roots_) manager_->CloseRoot(root);
  }

  bool Open(const GlobalOptions& options, std::string* error) {
    if (!host_.Open(options.registry_path, error)) return false;
    manager_ = hold_.emplace(host_).get();
    if (!manager_) {
      *error = "the file system manager (260) could not be created";
      return false;
    }
    return true;
  }

  IVfsFileSystemManager* operator->() const { return manager_; }

  // Mounts every SRC[=PREFIX]; false with *error set at the first failure.
  bool MountAll(const std::vector<std::string>& specs, std::string* error) {
    for (const std::string& spec : specs) {
      // A path that exists as given is taken whole, so that a SRC holding
      // "=" needs no prefix to be mounted.
      std::string src = spec, prefix;
      const size_t eq = spec.rfind('=');
      if (eq != std::string::npos && !Exists(spec)) {
        src = spec.substr(0, eq);
        prefix = spec.substr(eq + 1);
      }
      if (manager_->Mount(src.c_str(), prefix.c_str()) == kInvalidHandle) {
        *error = "cannot mount " + src;
        return false;
      }
    }
    return true;
  }

  VfsHandle OpenRoot(const std::string& path, int32_t mode) {
    const VfsHandle root = manager_->OpenRoot(path.c_str(), mode);
    if (root != kInvalidHandle) roots_.push_back(root);
    return root;
  }
  // Closing a pack root stores it: false when that fails.
  bool CloseRoot(VfsHandle root) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), root), roots_.end());
    return manager_->CloseRoot(root) != 0;
  }
  // What the root holds at path: kAttrDirectory, kAttrFile or kAttrAbsent.
  int32_t Attributes(VfsHandle root, const std::string& path) {
    IVfsFileSystem* owner = manager_->GetHandleFileSystem(root);
    return owner ? owner->GetAttributes(root, path.c_str()) : kAttrAbsent;
  }

 private:
  FactoryHost host_;
  std::optional<VfsManagerHold> hold_;  // after host_: ended before it
  IVfsFileSystemManager* manager_ = nullptr;
  std::vector<VfsHandle> roots_;
};

// A root that cannot be opened: missing, or neither a directory nor a file
// of a registered extension.
int RootFailure(const std::string& root) {
  return Fail(kExitFailure, root + (Exists(root) ? ": not a directory or a pack" : ": not found"));
}

// A path inside a root as a directory path: backslashes, one at the end.
std::string AsDirectory(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path + "\\";
}

// The arguments of a subcommand: its options, wherever they stand, and its
// operands in order. "--" ends the options.
struct Arguments {
  std::vector<std::string> mounts;
  bool pack_first = false;
  bool recursive = false;
  std::vector<std::string> operands;
};

enum Option : unsigned { kMountOption = 1, kPackFirstOption = 2, kRecursiveOption = 4 };

bool Parse(const std::vector<std::string>& args, unsigned allowed, Arguments* out, std::string* error) {
  bool options_end = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_end || a.size() < 2 || a[0] != '-') {
      out->operands.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "--mount" && (allowed & kMountOption)) {
      if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1][0] == '=') {
        *error = "--mount needs SRC[=PREFIX]";
        return false;
      }
      out->mounts.push_back(args[++i]);
    } else if (a == "--pack-first" && (allowed & kPackFirstOption)) {
      out->pack_first = true;
    } else if (a == "-r" && (allowed & kRecursiveOption)) {
      out->recursive = true;
    } else {
      *error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

int Cat(const GlobalOptions& options, const Arguments& args) {
  ManagerSession manager;
  std::string error;
  if (!manager.Open(options, &error) || !manager.MountAll(args.mounts, &error)) return Fail(kExitFailure, error);
  manager->SetPackFirst(args.pack_first ? 1 : 0);
  const std::string& name = args.operands[0];
  const VfsHandle file = manager->OpenFile(name.c_str(), 0);
  if (file == kInvalidHandle) return Fail(kExitFailure, name + ": not found");
  IVfsBuffer* content = manager->GetFileBuffer(file);
  bool written = false;
  if (content) {
    const auto size = static_cast<size_t>(content->GetSize());
    written = std::fwrite(content->GetData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
  }
  manager->CloseFile(file);
  if (!content) return Fail(kExitFailure, name + ": cannot be read");
  return written ? kExitOk : Fail(kExitFailure, "cannot write standard output");
}

int List(const GlobalOptions& options, const Arguments& args) {
  ManagerSession manager;
  std::string error;
  if (!manager.Open(options, &error) || !manager.MountAll(args.mounts, &error)) return Fail(kExitFailure, error);
  const std::string& root_path = args.operands[0];
  const std::string start = args.operands.size() > 1 ? args.operands[1] : "";
  const VfsHandle root = manager.OpenRoot(root_path, kOpenReadOnly);
  if (root == kInvalidHandle) return RootFailure(root_path);
  const VfsHandle find = manager->FindFirst(root, start.c_str(), args.recursive ? 1 : 0);
  if (find == kInvalidHandle) {
    // No file at all: an empty listing, unless the start directory is missing.
    const bool top = AsDirectory(start) == "\\";
    if (!top && manager.Attributes(root, AsDirectory(start)) != kAttrDirectory)
      return Fail(kExitFailure, start + ": not found");
    return kExitOk;
  }
  do std::printf("%s\n", manager->GetFindPath(find));
  while (manager->FindNext(find));
  manager->FindClose(find);
  return std::fflush(stdout) == 0 ? kExitOk : Fail(kExitFailure, "cannot write standard output");
}

// cp and mv: the source root for reading (mv: for writing, it loses the
// file), the target root opened or created. One root serves both when they
// are the same native path: two handles on one pack would each store their
// own table on closing, and the second would undo the first.
int Transfer(const GlobalOptions& options, const Arguments& args, bool move) {
  const std::string &src_root_path = args.operands[0], &src_path = args.operands[1];
  const std::string &dst_root_path = args.operands[2], &dst_path = args.operands[3];
  ManagerSession manager;
  std::string error;
  if (!manager.Open(options, &error)) return Fail(kExitFailure, error);
  std::error_code ec;
  const bool same_root = Exists(src_root_path) && Exists(dst_root_path) && fs::equivalent(src_root_path, dst_root_path, ec);
  const VfsHandle src = manager.OpenRoot(src_root_path, same_root || move ? kOpenExisting : kOpenReadOnly);
  if (src == kInvalidHandle) return RootFailure(src_root_path);
  // Checked before the target is opened, which may create it.
  switch (manager.Attributes(src, src_path)) {
    case kAttrFile:
      break;
    case kAttrDirectory:
      return Fail(kExitFailure, src_path + ": is a directory");
    default:
      return Fail(kExitFailure, src_path + ": not found");
  }
  const VfsHandle dst = same_root ? src : manager.OpenRoot(dst_root_path, kOpenOrCreate);
  if (dst == kInvalidHandle) return Fail(kExitFailure, dst_root_path + ": cannot be opened or created");
  const int32_t done = move ? manager->MoveFile(src, src_path.c_str(), dst, dst_path.c_str())
                            : manager->CopyFile(src, src_path.c_str(), dst, dst_path.c_str());
  // The target first: a moved file must be stored before the source lets it go.
  const bool dst_stored = same_root || manager.CloseRoot(dst);
  const bool src_stored = manager.CloseRoot(src);
  if (!done) return Fail(kExitFailure, std::string("cannot ") + (move ? "move " : "copy ") + src_path + " to " + dst_path);
  if (!dst_stored) return Fail(kExitFailure, dst_root_path + ": cannot be stored");
  if (!src_stored) return Fail(kExitFailure, src_root_path + ": cannot be stored");
  return kExitOk;
}

}  // namespace

int RunVfs(const GlobalOptions& options, const std::vector<std::string>& args) {
  struct Sub {
    const char* name;
    unsigned options;
    size_t min_operands, max_operands;
  };
  static const Sub kSubs[] = {{"cat", kMountOption | kPackFirstOption, 1, 1},
                              {"ls", kMountOption | kRecursiveOption, 1, 2},
                              {"cp", 0, 4, 4},
                              {"mv", 0, 4, 4}};
  if (args.empty()) return Fail(kExitUsage, "vfs needs a subcommand (see korvo vfs --help)");
  const std::string& sub = args[0];
  for (const Sub& s : kSubs) {
    if (sub != s.name) continue;
    Arguments parsed;
    std::string error;
    if (!Parse(args, s.options, &parsed, &error)) return Fail(kExitUsage, "vfs " + sub + ": " + error);
    const size_t n = parsed.operands.size();
    if (n < s.min_operands || n > s.max_operands)
      return Fail(kExitUsage, "vfs " + sub + ": wrong number of arguments (see korvo vfs --help)");
    if (sub == "cat") {
      if (parsed.mounts.empty()) return Fail(kExitUsage, "vfs cat needs at least one --mount");
      return Cat(options, parsed);
    }
    if (sub == "ls") return List(options, parsed);
    return Transfer(options, parsed, sub == "mv");
  }
  return Fail(kExitUsage, "unknown vfs subcommand '" + sub + "' (see korvo vfs --help)");
}

}  // namespace korvo_tool
