// ini_path.cpp -- "Korvo.ini" resolution, the redirect chain and the factory
// library's path.
#include "korvo/runtime/ini_path.h"

#include <cstring>

#include "korvo/platform/path.h"
#include "korvo/platform/process.h"
#include "korvo/platform/profile.h"
#include "korvo/runtime/debug_print.h"

namespace korvo {
namespace {

// The longest path text kept from a profile value. Reads use one extra byte for the terminator.
constexpr size_t kMaxPath = 259;

// Reads into a zero-filled buffer of buffer_size, then shrinks it to the length the platform call
// reports, so no trailing zeros remain.
std::string ReadProfile(const char* section, const char* key, const char* def,
                        const std::string& file, size_t buffer_size) {
  std::string buf(buffer_size, '\0');
  uint32_t n = kp_profile_get_string(section, key, def, &buf[0], static_cast<uint32_t>(buffer_size),
                                     file.c_str());
  buf.resize(n);
  return buf;
}

// Trims spaces and tabs at both ends, then keeps at most keep characters. All-blank input gives an
// empty string.
std::string StripBlanks(const std::string& s, size_t keep) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1).substr(0, keep);
}

size_t LastSeparator(const std::string& s) { return s.find_last_of("\\/"); }

}  // namespace

bool IsRelativePath(const char* path) { return !kp_path_is_absolute(path); }

std::string DirectoryOf(const std::string& file) {
  size_t cut = LastSeparator(file);
  return cut == std::string::npos ? file : file.substr(0, cut);
}

// Replaces the file name in base_file with value, so "cfg\my.ini" and "x.dll" give "cfg\x.dll". A
// base with no separator is treated as a directory and joined with KP_PATH_SEP.
std::string JoinToDirectoryOf(const std::string& base_file, const std::string& value) {
  size_t cut = LastSeparator(base_file);
  if (cut == std::string::npos) return base_file + KP_PATH_SEP + value;
  return base_file.substr(0, cut + 1) + value;
}

// Computed once per process. It is empty when the executable's path cannot be read.
const std::string& ExecutableDirectory() {
  static const std::string dir = [] {
    char exe[4096];
    if (kp_executable_path(exe, sizeof exe) == 0) return std::string();
    return DirectoryOf(exe);
  }();
  return dir;
}

std::string ResolveIniPath(const char* registry_path, const std::string& exe_dir) {
  std::string file;
  if (!registry_path || !*registry_path)
    file = exe_dir + KP_PATH_SEP + "Korvo.ini";
  else if (IsRelativePath(registry_path))
    file = exe_dir + KP_PATH_SEP + registry_path;
  else
    file = registry_path;

  // Each step reads [Redirect] Path from the current file. An empty value ends the chain at that
  // file. A relative value also ends it, joined to that file's directory and not read further. An
  // absolute value is followed, but at most kMaxRedirectSteps files are read; after that the last
  // value is returned unread.
  for (int step = 0;; ++step) {
    std::string redirect = StripBlanks(ReadProfile("Redirect", "Path", "", file, kMaxPath + 1), kMaxPath);
    if (redirect.empty()) return file;
    if (IsRelativePath(redirect.c_str())) return JoinToDirectoryOf(file, redirect);
    if (step + 1 >= kMaxRedirectSteps) {
      DebugPrint("[Korvo_Error] [Redirect] Path chain longer than %d steps, stopped at %s\n",
                 kMaxRedirectSteps, redirect.c_str());
      return redirect;
    }
    file = redirect;
  }
}

// An absolute [361] DLL value is returned unchanged. If NotUseDefaultDllPath starts with '1', a
// relative value is taken from the ini's directory. Otherwise it is placed under [DefaultValue]
// DllPath, and that result in turn goes under the ini's directory when it is still relative.
std::string ResolveFactoryDllPath(const std::string& ini_path) {
  std::string dll = StripBlanks(ReadProfile("361", "DLL", "", ini_path, 1024), kMaxPath);
  if (!IsRelativePath(dll.c_str())) return dll;

  std::string not_default = StripBlanks(ReadProfile("361", "NotUseDefaultDllPath", "0", ini_path, 10), 9);
  if (!not_default.empty() && not_default[0] == '1') return JoinToDirectoryOf(ini_path, dll);

  std::string dll_dir = StripBlanks(ReadProfile("DefaultValue", "DllPath", "", ini_path, kMaxPath + 1), kMaxPath);
  std::string candidate = dll_dir.empty() ? dll : dll_dir + KP_PATH_SEP + dll;
  if (!IsRelativePath(candidate.c_str())) return candidate;
  return JoinToDirectoryOf(ini_path, candidate);
}

}  // namespace korvo
