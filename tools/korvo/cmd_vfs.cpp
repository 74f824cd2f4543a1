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
#include "failure_cause.h"
#include "korvo/host/factory_host.h"
#include "korvo/host/vfs_manager_hold.h"
#include "korvo/base/ascii.h"
#include "korvo/platform/error.h"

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

// Why a root could not be opened or mounted, given the error the call left:
// missing, a pack the component refused, or neither a directory nor a file
// of a registered extension.
std::string RootCause(const std::string& root, int code) {
  if (!Exists(root)) return "not found";
  if (code && code != KP_ERROR_BAD_FORMAT) return PackCauseOf(code, "");
  const bool pack_named = korvo::AsciiLower(fs::path(root).extension().string()) == ".vfs";
  return pack_named && !HoldsPackHead(root) ? "not a pack" : "not a directory or a pack";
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
      ClearLastError();
      if (manager_->Mount(src.c_str(), prefix.c_str()) == kInvalidHandle) {
        *error = src + ": cannot be mounted: " + RootCause(src, LastError());
        return false;
      }
    }
    return true;
  }

  // The root, or kInvalidHandle with *code set to the error the call left.
  VfsHandle OpenRoot(const std::string& path, int32_t mode, int* code) {
    ClearLastError();
    const VfsHandle root = manager_->OpenRoot(path.c_str(), mode);
    *code = LastError();
    if (root != kInvalidHandle) roots_.push_back(root);
    return root;
  }
  // Closing a pack root stores it: false with *cause set when that fails.
  bool CloseRoot(VfsHandle root, std::string* cause) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), root), roots_.end());
    ClearLastError();
    if (manager_->CloseRoot(root)) return true;
    *cause = CauseOf(LastError(), "");
    return false;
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
  if (!manager.Open(options, &error) || !manager.MountAll(args.mounts, &error))
    return Fail(kExitFailure, "vfs cat: " + error);
  manager->SetPackFirst(args.pack_first ? 1 : 0);
  const std::string& name = args.operands[0];
  ClearLastError();
  const VfsHandle file = manager->OpenFile(name.c_str(), 0);
  if (file == kInvalidHandle) return Fail(kExitFailure, "vfs cat: " + name + ": " + CauseOf(LastError(), "not found"));
  ClearLastError();
  IVfsBuffer* content = manager->GetFileBuffer(file);
  const int code = LastError();
  bool written = false;
  if (content) {
    const auto size = static_cast<size_t>(content->GetSize());
    written = std::fwrite(content->GetData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
  }
  manager->CloseFile(file);
  if (!content) return Fail(kExitFailure, "vfs cat: " + name + ": " + CauseOf(code, "cannot be read"));
  return written ? kExitOk : Fail(kExitFailure, "cannot write standard output");
}

int List(const GlobalOptions& options, const Arguments& args) {
  ManagerSession manager;
  std::string error;
  if (!manager.Open(options, &error) || !manager.MountAll(args.mounts, &error))
    return Fail(kExitFailure, "vfs ls: " + error);
  const std::string& root_path = args.operands[0];
  const std::string start = args.operands.size() > 1 ? args.operands[1] : "";
  int code = 0;
  const VfsHandle root = manager.OpenRoot(root_path, kOpenReadOnly, &code);
  if (root == kInvalidHandle) return Fail(kExitFailure, "vfs ls: " + root_path + ": " + RootCause(root_path, code));
  const VfsHandle find = manager->FindFirst(root, start.c_str(), args.recursive ? 1 : 0);
  if (find == kInvalidHandle) {
    // No file at all: an empty listing, unless the start directory is missing.
    const bool top = AsDirectory(start) == "\\";
    if (!top && manager.Attributes(root, AsDirectory(start)) != kAttrDirectory)
      return Fail(kExitFailure, "vfs ls: " + start + ": not found");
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
  const std::string what = move ? "vfs mv: " : "vfs cp: ";
  ManagerSession manager;
  std::string error;
  if (!manager.Open(options, &error)) return Fail(kExitFailure, what + error);
  std::error_code ec;
  const bool same_root = Exists(src_root_path) && Exists(dst_root_path) && fs::equivalent(src_root_path, dst_root_path, ec);
  int code = 0;
  const VfsHandle src = manager.OpenRoot(src_root_path, same_root || move ? kOpenExisting : kOpenReadOnly, &code);
  if (src == kInvalidHandle) return Fail(kExitFailure, what + src_root_path + ": " + RootCause(src_root_path, code));
  // Checked before the target is opened, which may create it. A pack knows
  // a directory only by its trailing backslash, so both spellings are tried.
  switch (manager.Attributes(src, src_path)) {
    case kAttrFile:
      break;
    case kAttrDirectory:
      return Fail(kExitFailure, what + src_path + ": is a directory");
    default:
      if (manager.Attributes(src, AsDirectory(src_path)) == kAttrDirectory)
        return Fail(kExitFailure, what + src_path + ": is a directory");
      return Fail(kExitFailure, what + src_path + ": not found");
  }
  const VfsHandle dst = same_root ? src : manager.OpenRoot(dst_root_path, kOpenOrCreate, &code);
  if (dst == kInvalidHandle)
    return Fail(kExitFailure, what + dst_root_path + ": " + PackCauseOf(code, "cannot be opened or created"));
  ClearLastError();
  const int32_t done = move ? manager->MoveFile(src, src_path.c_str(), dst, dst_path.c_str())
                            : manager->CopyFile(src, src_path.c_str(), dst, dst_path.c_str());
  const std::string cause = CauseOf(LastError(), "");
  // The target first: a moved file must be stored before the source lets it go.
  std::string dst_cause, src_cause;
  const bool dst_stored = same_root || manager.CloseRoot(dst, &dst_cause);
  const bool src_stored = manager.CloseRoot(src, &src_cause);
  auto suffix = [](const std::string& text) { return text.empty() ? std::string() : ": " + text; };
  if (!done)
    return Fail(kExitFailure, what + "cannot " + (move ? "move " : "copy ") + src_path + " to " + dst_path + suffix(cause));
  if (!dst_stored) return Fail(kExitFailure, what + dst_root_path + ": not stored" + suffix(dst_cause));
  if (!src_stored) return Fail(kExitFailure, what + src_root_path + ": not stored" + suffix(src_cause));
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
