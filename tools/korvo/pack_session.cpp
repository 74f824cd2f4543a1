// pack_session.cpp -- the pack file system's calls as korvo makes them, and
// the cause of each failure: the component's last error, else what korvo
// sees itself.
#include "pack_session.h"

#include <cstring>

#include "failure_cause.h"
#include "korvo/pack/pack_path.h"

namespace korvo_tool {

using korvo::vfs::IVfsBuffer;
using korvo::vfs::IVfsFileSystem;
using korvo::vfs::kAttrAbsent;
using korvo::vfs::kAttrDirectory;
using korvo::vfs::kAttrFile;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::kOpenCreateAlways;
using korvo::vfs::Owned;
using korvo::vfs::VfsHandle;

namespace {

// A pack knows a directory only by a path ending in a separator.
std::string AsPackDirectory(const std::string& path) {
  // A name ending in either separator is taken as already spelt as a directory, so "a/" stays as
  // it is, while "a" gets kPackPathSeparator appended.
  const bool spelt = !path.empty() && (path.back() == '\\' || path.back() == '/');
  return spelt ? path : path + korvo::vfs::kPackPathSeparator;
}

// Strips every trailing separator, not just one: "a\/" gives "a", and a path made only of
// separators gives the empty string.
std::string WithoutTrailingSeparator(std::string path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

}  // namespace

// A pack still open here belongs to a command that failed: it is left to
// the component's end, which keeps an existing pack's stored changes and
// gives up a new pack, so that a failed create leaves the old pack.
PackSession::~PackSession() = default;

// The steps run in order (native check, host, component, pack), and the first failure returns
// before the next step. Mode kOpenCreateAlways skips the native check because the pack need not
// exist yet.
bool PackSession::Open(const GlobalOptions& options, const std::string& pack, int32_t mode, std::string* error) {
  // What korvo can tell itself, whatever the component reports.
  if (mode != kOpenCreateAlways) {
    const std::string problem = NativeFileProblem(pack);
    if (!problem.empty()) {
      *error = pack + ": " + problem;
      return false;
    }
  }
  if (!host_.Open(options.registry_path, error)) return false;
  // The host must already be open here, since it makes the component. fs_ is declared after host_,
  // so it is destroyed before the host.
  fs_.reset(static_cast<IVfsFileSystem*>(host_.Create(IVfsFileSystem::kComponentIdPack)));
  if (!fs_ || !fs_->Init(nullptr)) {
    *error = "the pack file system component (259) could not be created";
    return false;
  }
  // Clearing first means the code that LastError reads afterwards can only come from OpenPack.
  // Every call below follows the same clear, call, read pattern.
  ClearLastError();
  pack_ = fs_->OpenPack(pack.c_str(), mode);
  if (pack_ == kInvalidHandle) {
    // The code goes to PackCauseOf with a fallback. When creating, the fallback is "cannot be
    // created"; otherwise HoldsPackHead(pack) chooses between "cannot be opened" and "not a pack".
    const int code = LastError();
    *error = pack + ": " + PackCauseOf(code, mode == kOpenCreateAlways ? "cannot be created" : (HoldsPackHead(pack) ? "cannot be opened" : "not a pack"));
    return false;
  }
  return true;
}

bool PackSession::Close(std::string* cause) {
  ClearLastError();
  // ClosePack succeeds on any nonzero result. pack_ is reset whether or not it succeeded, so a
  // failed close never leaves the handle for reuse.
  const bool ok = fs_->ClosePack(pack_) != 0;
  const int code = LastError();
  pack_ = kInvalidHandle;
  if (!ok) *cause = CauseOf(code, "");
  return ok;
}

int32_t PackSession::KindAt(const std::string& path) {
  const std::string bare = WithoutTrailingSeparator(path);
  // The directory spelling is asked first. An empty bare name, from "" or "/", is only ever asked
  // as a directory, never as a file.
  if (fs_->GetAttributes(pack_, AsPackDirectory(bare).c_str()) == kAttrDirectory) return kAttrDirectory;
  if (!bare.empty() && fs_->GetAttributes(pack_, bare.c_str()) == kAttrFile) return kAttrFile;
  return kAttrAbsent;
}

std::string PackSession::Explain(const std::string& path, int32_t wanted, int code, const std::string& fallback) {
  const int32_t kind = KindAt(path);
  // Absence wins over a kind mismatch, and both win over the call's code. So RemoveFile on a
  // directory reports "is a directory" whatever LastError held.
  if (kind == kAttrAbsent) return "not found";
  if (kind != wanted) return kind == kAttrDirectory ? "is a directory" : "not a directory";
  return CauseOf(code, fallback);
}

Owned<IVfsBuffer> PackSession::NewBuffer(const std::string& bytes) {
  Owned<IVfsBuffer> buffer(static_cast<IVfsBuffer*>(host_.Create(IVfsBuffer::kComponentId)));
  const auto n = static_cast<int32_t>(bytes.size());
  // Init gets n as both of its arguments. The copy is skipped when n is zero.
  if (!buffer || !buffer->Init(n, n)) return nullptr;
  if (n) std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
  return buffer;
}

bool PackSession::Write(const std::string& path, const std::string& bytes, std::string* cause) {
  // This check runs before NewBuffer narrows the size to int32_t, so an oversized string is never
  // cast.
  if (bytes.size() > INT32_MAX) {
    *cause = "too large for a pack";
    return false;
  }
  const Owned<IVfsBuffer> buffer = NewBuffer(bytes);
  if (!buffer) {
    *cause = "out of memory";
    return false;
  }
  ClearLastError();
  const int32_t stored = fs_->WriteFile(pack_, path.c_str(), buffer.get());
  // The code is read straight after WriteFile, before GetAttributes or KindAt can make more calls.
  const int code = LastError();
  // Content that stores as nothing gives 0 too: the entry tells.
  if (stored > 0 || (bytes.empty() && fs_->GetAttributes(pack_, path.c_str()) == kAttrFile)) return true;
  *cause = KindAt(path) == kAttrDirectory ? "is a directory" : CauseOf(code, "not stored");
  return false;
}

bool PackSession::Read(const std::string& path, std::string* out, std::string* cause) {
  ClearLastError();
  const Owned<IVfsBuffer> buffer(fs_->ReadFile(pack_, path.c_str()));
  const int code = LastError();
  if (buffer) {
    // The bytes are copied out, so out stays valid after the buffer is released at return.
    out->assign(reinterpret_cast<const char*>(buffer->GetData()), static_cast<size_t>(buffer->GetSize()));
    return true;
  }
  *cause = Explain(path, kAttrFile, code, "cannot be read");
  return false;
}

bool PackSession::CreateDirectory(const std::string& path, std::string* cause) {
  ClearLastError();
  // Only a result of exactly 1 counts as success; any other value is a failure.
  if (fs_->CreatePath(pack_, AsPackDirectory(path).c_str()) == 1) return true;
  const int code = LastError();
  *cause = KindAt(path) == kAttrFile ? "not a directory" : CauseOf(code, "not stored");
  return false;
}

bool PackSession::RemoveFile(const std::string& path, std::string* cause) {
  ClearLastError();
  if (fs_->DeleteFile(pack_, path.c_str())) return true;
  const int code = LastError();
  *cause = Explain(path, kAttrFile, code, "not removed");
  return false;
}

bool PackSession::RemoveDirectory(const std::string& path, std::string* cause) {
  ClearLastError();
  if (fs_->DeleteDir(pack_, AsPackDirectory(path).c_str())) return true;
  const int code = LastError();
  *cause = Explain(path, kAttrDirectory, code, "not removed");
  return false;
}

std::vector<std::string> PackSession::Files() {
  std::vector<std::string> files;
  // An empty path with the recursive flag searches the whole pack. An invalid handle gives an
  // empty list with no cause reported.
  VfsHandle find = fs_->FindFirst(pack_, "", /*recursive=*/1);
  if (find == kInvalidHandle) return files;
  // This is a do-while loop because FindFirst already sits on the first match.
  do files.emplace_back(fs_->GetFindPath(find));
  while (fs_->FindNext(find));
  // The search handle is closed only on the path where FindFirst succeeded.
  fs_->FindClose(find);
  return files;
}

}  // namespace korvo_tool
