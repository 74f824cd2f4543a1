// module.cpp -- modules over the dynamic loader, with Windows module names.
#include "korvo/platform/module.h"

#include <dlfcn.h>
#include <link.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>

#include "korvo/platform/process.h"
#include "native_path.h"

namespace {

// Per-thread text for kp_module_last_error. Only kp_module_load failures set it, so it keeps the
// previous message after a success.
thread_local std::string g_last_error;

// The match is case-insensitive, and size > 4 excludes a bare '.dll'.
bool EndsWithDll(const std::string& s) {
  return s.size() > 4 && strcasecmp(s.c_str() + s.size() - 4, ".dll") == 0;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DirectoryOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// "dir/Name.dll" -> "dir/libName.so"; other names are kept.
std::string HostFileName(const std::string& name) {
  if (!EndsWithDll(name)) return name;
  size_t slash = name.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  // The stem drops the directory and the four-character suffix: 'plug/Codec.DLL' becomes
  // 'plug/libCodec.so'.
  std::string stem = name.substr(dir.size(), name.size() - dir.size() - 4);
  return dir + "lib" + stem + ".so";
}

// Gives the directory of the shared object holding kp_module_load, found through dladdr; empty
// when it cannot be found.
std::string PlatformLibraryDirectory() {
  Dl_info info;
  if (dladdr(reinterpret_cast<const void*>(&kp_module_load), &info) && info.dli_fname)
    return DirectoryOf(info.dli_fname);
  return std::string();
}

std::string ExecutableDirectory() {
  char exe[4096];
  if (kp_executable_path(exe, sizeof exe) == 0) return std::string();
  return DirectoryOf(exe);
}

// Where a module name leads: the first existing candidate, or the host
// name itself for the loader's own search.
std::string ResolveModuleFile(const char* name) {
  std::string native = kp_posix::NativePath(name);
  std::string host = HostFileName(native);
  // A name with a directory part is not searched. The .so form is used if it is a regular file,
  // else the name as given.
  if (native.find('/') != std::string::npos) {
    if (IsFile(host)) return host;
    return native;
  }
  // Bare names are tried beside the executable, then beside the platform library, each time the
  // .so form before the name as given. If none exists, the .so name goes to dlopen's own search.
  for (const std::string& dir : {ExecutableDirectory(), PlatformLibraryDirectory()}) {
    if (dir.empty()) continue;
    if (IsFile(dir + "/" + host)) return dir + "/" + host;
    if (host != native && IsFile(dir + "/" + native)) return dir + "/" + native;
  }
  return host;
}

struct BaseNameSearch {
  const std::string* host;
  const std::string* native;
  std::string* found;
};

// In this dl_iterate_phdr callback, a nonzero return stops the iteration, so the first loaded
// object whose base name matches either form wins. Entries with no name are skipped.
int MatchBaseName(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<BaseNameSearch*>(data);
  if (!info->dlpi_name || !*info->dlpi_name) return 0;
  const char* slash = strrchr(info->dlpi_name, '/');
  const char* base = slash ? slash + 1 : info->dlpi_name;
  if (strcasecmp(base, search->host->c_str()) == 0 || strcasecmp(base, search->native->c_str()) == 0) {
    *search->found = info->dlpi_name;
    return 1;
  }
  return 0;
}

void FindLoadedByBaseName(const std::string& host, const std::string& native, std::string* found) {
  BaseNameSearch search{&host, &native, found};
  dl_iterate_phdr(MatchBaseName, &search);
}

}  // namespace

extern "C" {

kp_module_t kp_module_load(const char* name) {
  if (!name || !*name) {
    g_last_error = "empty module name";
    return nullptr;
  }
  std::string file = ResolveModuleFile(name);
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at
  // first call. RTLD_LOCAL keeps the module's symbols out of lookups for modules loaded later.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    g_last_error = err ? err : "load failed";
  }
  return handle;
}

kp_module_t kp_module_find_loaded(const char* name) {
  if (!name || !*name) return nullptr;
  std::string native = kp_posix::NativePath(name);
  std::string host = HostFileName(native);
  std::string found;
  if (native.find('/') != std::string::npos) {
    found = IsFile(host) ? host : native;
  } else {
    // A bare name matches a loaded module's file name, without regard to
    // case, as module names are matched on Windows.
    FindLoadedByBaseName(host, native, &found);
  }
  if (found.empty()) return nullptr;
  // RTLD_NOLOAD returns a handle only for a module already loaded and never loads one.
  void* handle = dlopen(found.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);  // NOLOAD took a reference; give it back
  return handle;
}

void kp_module_unload(kp_module_t module) {
  if (module) dlclose(module);
}

void* kp_module_symbol(kp_module_t module, const char* name) {
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

kp_module_t kp_module_of_address(const void* address) {
  Dl_info info;
  if (!dladdr(address, &info) || !info.dli_fname) return nullptr;
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) handle = dlopen(nullptr, RTLD_LAZY);  // the executable itself
  // The extra reference from this dlopen is given back at once; the handle stays usable while the
  // module remains loaded.
  if (handle) dlclose(handle);
  return handle;
}

size_t kp_module_file_name(kp_module_t module, char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  if (!module) return kp_executable_path(buf, size);
  struct link_map* map = nullptr;
  // When the link map has no name, as for the main program, this falls back to the executable's
  // path.
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
    return kp_executable_path(buf, size);
  size_t n = strlen(map->l_name);
  // When the name and its terminator do not fit, this returns 0 and leaves an empty string, as
  // kp_full_path does.
  if (n >= size) {
    buf[0] = '\0';
    return 0;
  }
  memcpy(buf, map->l_name, n + 1);
  return n;
}

const char* kp_module_last_error(void) { return g_last_error.c_str(); }

}
