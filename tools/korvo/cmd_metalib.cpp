// cmd_metalib.cpp -- `korvo metalib save|dump|hash|meta`: metalib images on
// disk and the built-in "tvxapi", through the KDR library directly.
#include <cstdio>
#include <string>
#include <vector>

#include "korvo/kdr/error.h"
#include "korvo/kdr/metalib.h"
#include "korvo/kdr/print.h"
#include "korvo/session/tvxapi_metalib.h"
#include "commands.h"

namespace korvo_tool {
namespace {

// Why a KDR file operation failed, in the user's terms.
std::string Reason(int rc) {
  // Each case turns one KDR failure code into a phrase that follows "metalib: <path>: " in the
  // message; any other code falls back to the library's own text for it.
  switch (rc) {
    case KDR_ERR_FILE_OPEN_READ:
      return "cannot be opened for reading";
    case KDR_ERR_BAD_METALIB_FILE:
      return "not a valid metalib image";
    case KDR_ERR_BUILD_MISMATCH:
      return "not a metalib image of build 8 (wrong magic or build)";
    case KDR_ERR_FILE_OPEN_WRITE:
      return "cannot be opened for writing";
    case KDR_ERR_FILE_WRITE:
      return "could not be written completely";
    case KDR_ERR_NO_MEMORY:
      return "out of memory";
    default:
      return kdr_error_string_utf8(rc);
  }
}

// A metalib from a file, or the built-in one; frees what it loaded.
class Metalib {
 public:
  Metalib() = default;
  Metalib(const Metalib&) = delete;
  Metalib& operator=(const Metalib&) = delete;
  // Only loaded_ is handed to kdr_free_metalib. The built-in image is held in lib_ alone, so it is
  // never passed to the free call.
  ~Metalib() { kdr_free_metalib(&loaded_); }

  // Loads path, or takes the built-in image for an empty path; false after
  // reporting the failure.
  bool Open(const std::string& path, int* status) {
    // An empty path means "no FILE argument" in Dump, Hash and Meta, so the built-in image is
    // used. No file with an empty name can be named this way.
    if (path.empty()) {
      lib_ = tvxapi_get_meta();
      return true;
    }
    // The image is loaded into loaded_, which the destructor frees. On failure, Fail prints the
    // message, *status becomes kExitFailure, and lib_ stays nullptr.
    const int rc = kdr_load_metalib(&loaded_, path.c_str());
    if (rc != KDR_OK) {
      *status = Fail(kExitFailure, "metalib: " + path + ": " + Reason(rc));
      return false;
    }
    // From here on, lib_ and loaded_ point at the same image. Only loaded_ owns it.
    lib_ = loaded_;
    return true;
  }
  // This is the image chosen by Open. It is nullptr until Open succeeds.
  const kdr_metalib* get() const { return lib_; }

 private:
  kdr_metalib* loaded_ = nullptr;
  const kdr_metalib* lib_ = nullptr;
};

// The dump and hash text passes through the stdio buffer, so a write error may only show at this
// flush or in the stream's error flag. For example, what = "dump" gives "metalib dump: writing
// standard output failed".
int Flushed(const char* what) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return Fail(kExitFailure, std::string("metalib ") + what + ": writing standard output failed");
  }
  return kExitOk;
}

int Save(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail(kExitUsage, "metalib save needs one file (see korvo metalib --help)");
  // save always writes the built-in image, never one loaded from a file.
  const int rc = kdr_save_metalib(tvxapi_get_meta(), args[0].c_str());
  if (rc != KDR_OK) return Fail(kExitFailure, "metalib: " + args[0] + ": " + Reason(rc));
  return kExitOk;
}

int Dump(const std::vector<std::string>& args) {
  if (args.size() > 1) return Fail(kExitUsage, "metalib dump takes at most one file (see korvo metalib --help)");
  Metalib lib;
  int status = kExitOk;
  // "korvo metalib dump" dumps the built-in image, while "korvo metalib dump x.bin" loads and
  // dumps x.bin.
  if (!lib.Open(args.empty() ? std::string() : args[0], &status)) return status;
  kdr_dump_metalib(lib.get(), stdout);
  return Flushed("dump");
}

int Hash(const std::vector<std::string>& args) {
  if (args.size() > 1) return Fail(kExitUsage, "metalib hash takes at most one file (see korvo metalib --help)");
  Metalib lib;
  int status = kExitOk;
  if (!lib.Open(args.empty() ? std::string() : args[0], &status)) return status;
  // 32 hexadecimal digits plus the terminating NUL.
  char hash[33];
  // Any result other than KDR_OK gives the same message, without going through Reason.
  if (kdr_metalib_hash(lib.get(), hash) != KDR_OK) return Fail(kExitFailure, "metalib hash: no hash");
  std::printf("%s\n", hash);
  return Flushed("hash");
}

int Meta(const std::vector<std::string>& args) {
  // This accepts either NAME alone or FILE NAME.
  if (args.empty() || args.size() > 2) {
    return Fail(kExitUsage, "metalib meta needs a meta name, after an optional file (see korvo metalib --help)");
  }
  Metalib lib;
  int status = kExitOk;
  // With two arguments the first one is the file; with one argument the built-in image is used.
  // For example, "meta p.bin Login" loads p.bin, while "meta Login" searches the built-in image.
  if (!lib.Open(args.size() == 2 ? args[0] : std::string(), &status)) return status;
  // The meta name is always the last argument, whichever form was used.
  const std::string& name = args.back();
  const kdr_meta* meta = kdr_get_meta_by_name(lib.get(), name.c_str());
  if (!meta) {
    // The message names the metalib by its own name, not by the file path.
    return Fail(kExitFailure,
                "metalib meta: no meta named '" + name + "' in metalib '" + kdr_metalib_name(lib.get()) + "'");
  }
  kdr_dump_meta(meta, stdout);
  return Flushed("meta");
}

}  // namespace

int RunMetalib(const GlobalOptions& options, const std::vector<std::string>& args) {
  if (args.empty()) return Fail(kExitUsage, "metalib needs save, dump, hash or meta (see korvo metalib --help)");
  const std::string& action = args[0];
  // The action word is dropped here, so each handler counts and indexes only its own operands.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (action == "save") return Save(rest);
  if (action == "dump") return Dump(rest);
  if (action == "hash") return Hash(rest);
  if (action == "meta") return Meta(rest);
  return Fail(kExitUsage, "metalib: unknown action '" + action + "' (see korvo metalib --help)");
}

}  // namespace korvo_tool
