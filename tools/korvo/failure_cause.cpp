// failure_cause.cpp -- causes from the last error and from a native path's status.
#include "failure_cause.h"

#include <filesystem>
#include <system_error>

#include "korvo/pack/overview.h"
#include "korvo/platform/error.h"

namespace korvo_tool {

void ClearLastError() { kp_set_last_error(0); }

int LastError() { return kp_last_error(); }

std::string CauseOf(int code, const std::string& fallback) { return code ? kp_error_cause(code) : fallback; }

std::string PackCauseOf(int code, const std::string& fallback) {
  return code == KP_ERROR_BAD_FORMAT ? "not a pack" : CauseOf(code, fallback);
}

// The C library's number as the host's code, then its cause.
std::string ErrnoCause(int err) { return kp_error_cause(kp_error_from_errno(err)); }

std::string NativeFileProblem(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return "not found";
  if (ec) return ErrnoCause(ec.value());
  if (fs::is_directory(status)) return "is a directory";
  if (!fs::is_regular_file(status)) return "not a regular file";
  return std::string();
}

bool HoldsPackHead(const std::string& path) {
  korvo::vfs::PackOverview overview;
  return overview.Open(path);
}

}  // namespace korvo_tool
