// module.cpp -- modules over the Windows loader.
#include <windows.h>

#include <string>

#include "korvo/platform/module.h"
#include "native_path.h"
#include "system_text.h"

namespace {

// Set only on failure, so kp_module_last_error gives this thread's most recent failed load even
// after later successes.
thread_local std::string g_last_error;

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string DirectoryOf(HMODULE module) {
  char file[MAX_PATH];
  const DWORD n = GetModuleFileNameA(module, file, sizeof file);
  // Zero means failure and n equal to the buffer means a cut name. Both give "", so appending a
  // file name then looks in the current directory.
  if (n == 0 || n >= sizeof file) return std::string();
  std::string path(file, n);
  const size_t cut = path.find_last_of('\\');
  // Keeps the trailing backslash so a file name appends directly: "C:\app\run.exe" gives
  // "C:\app\".
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

HMODULE PlatformLibrary() {
  HMODULE self = nullptr;
  // kp_module_load's address lies in this library, so this yields the platform library itself. No
  // reference is taken, so nothing needs freeing.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&kp_module_load), &self);
  return self;
}

std::string FullPath(const std::string& native) {
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(native.c_str(), sizeof full, full, nullptr);
  // On failure, or a full path longer than MAX_PATH, the path is kept as given.
  return n == 0 || n >= sizeof full ? native : std::string(full, n);
}

// A path with a directory is taken relative to the current directory (the
// loader would search its own path for it); a bare name is the loader's,
// with the platform library's directory after the executable's, where the
// loader would not look.
std::string ModuleFile(const char* name) {
  const std::string native = kp_win32::NativePath(name);
  // A backslash or colon marks a directory or drive part.
  if (native.find_first_of("\\:") != std::string::npos) return FullPath(native);
  // A module already loaded, or found beside the executable, keeps its bare name for the loader.
  if (GetModuleHandleA(native.c_str()) || IsFile(DirectoryOf(nullptr) + native)) return native;
  const std::string beside_platform = DirectoryOf(PlatformLibrary()) + native;
  return IsFile(beside_platform) ? beside_platform : native;
}

}  // namespace

extern "C" {

kp_module_t kp_module_load(const char* name) {
  if (!name || !*name) {
    g_last_error = "empty module name";
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string file = ModuleFile(name);
  // A module loaded by its path finds the modules it needs beside it.
  const DWORD flags = file.find('\\') != std::string::npos ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
  HMODULE module = LoadLibraryExA(file.c_str(), nullptr, flags);
  // The message names the file as resolved here, not as the caller gave it.
  if (!module) g_last_error = file + ": " + kp_win32::SystemText(GetLastError());
  return module;
}

kp_module_t kp_module_find_loaded(const char* name) {
  if (!name || !*name) return nullptr;
  std::string native = kp_win32::NativePath(name);
  // Paths resolve as in ModuleFile, but a bare name is not looked up beside the executable or
  // library. No reference is taken, so the handle lasts only while the module stays loaded.
  if (native.find_first_of("\\:") != std::string::npos) native = FullPath(native);
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, native.c_str(), &module);
  return module;
}

void kp_module_unload(kp_module_t module) {
  // Each successful kp_module_load needs one matching unload.
  if (module) FreeLibrary(static_cast<HMODULE>(module));
}

void* kp_module_symbol(kp_module_t module, const char* name) {
  if (!module || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

kp_module_t kp_module_of_address(const void* address) {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCSTR>(address), &module);
  return module;
}

size_t kp_module_file_name(kp_module_t module, char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  // Sizes beyond a DWORD are capped, since the host takes only 32 bits.
  const DWORD room = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), buf, room);
  // A buffer too small is emptied and reported as 0, the same as failure.
  if (n == 0 || n >= room) {  // n == room: cut short
    buf[0] = '\0';
    return 0;
  }
  return n;
}

const char* kp_module_last_error(void) { return g_last_error.c_str(); }

}
