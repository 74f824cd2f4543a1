// factory_host.cpp -- finding and loading the factory library.
#include "korvo/host/factory_host.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "korvo/platform/file.h"
#include "korvo/platform/path.h"
#include "korvo/platform/profile.h"
#include "korvo/platform/module.h"
#include "korvo/runtime/factory_loader.h"
#include "korvo/runtime/ini_path.h"

namespace korvo_tool {

namespace {

// Reads key with an empty default into the buffer, keeps the n characters returned, and trims
// spaces and tabs at both ends: "  a.dll\t" becomes "a.dll", and an all-blank or missing value
// becomes empty.
std::string ProfileValue(const std::string& ini, const char* section, const char* key) {
  char value[1024];
  const uint32_t n = kp_profile_get_string(section, key, "", value, sizeof value, ini.c_str());
  std::string text(value, n);
  const size_t begin = text.find_first_not_of(" \t");
  return begin == std::string::npos ? std::string() : text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The ini a registry path selects before any redirect, as
// korvo::ResolveIniPath starts.
std::string SelectedIni(const std::string& registry_path) {
  const std::string& exe_dir = korvo::ExecutableDirectory();
  // No registry path selects Korvo.ini beside the executable; a relative one is joined to that
  // directory; an absolute one is used as it is.
  if (registry_path.empty()) return exe_dir + KP_PATH_SEP + "Korvo.ini";
  if (korvo::IsRelativePath(registry_path.c_str())) return exe_dir + KP_PATH_SEP + registry_path;
  return registry_path;
}

// Why the [Redirect] Path chain from the selected ini does not end: an
// absolute value leads back to a file already passed, or the chain is
// longer than the resolution follows. Empty when it ends.
std::string RedirectProblem(const std::string& registry_path) {
  // The chain starts at the selected ini; each step reads [Redirect] Path from the last file in
  // it.
  std::vector<std::string> chain{SelectedIni(registry_path)};
  for (;;) {
    const std::string next = ProfileValue(chain.back(), "Redirect", "Path");
    // An empty or relative value ends the check: only absolute values are followed here.
    if (next.empty() || korvo::IsRelativePath(next.c_str())) return std::string();
    // Seen is tested before the push, so a file already in the chain counts as a loop: a.ini ->
    // b.ini -> a.ini is reported as such. The size limit counts the starting ini too.
    const bool seen = std::find(chain.begin(), chain.end(), next) != chain.end();
    chain.push_back(next);
    if (seen || chain.size() > static_cast<size_t>(korvo::kMaxRedirectSteps)) {
      std::string shown;
      for (const std::string& file : chain) shown += (shown.empty() ? "" : " -> ") + file;
      return std::string(seen ? "[Redirect] Path leads round in a loop: " : "[Redirect] Path chain too long: ") + shown;
    }
  }
}

}  // namespace

bool FactoryHost::Open(const std::string& registry_path, std::string* error) {
  registry_path_ = registry_path;
  // The library's full resolution, redirects included, gives the ini whose [361] DLL is used.
  std::string ini = korvo::ResolveIniPath(registry_path.c_str(), korvo::ExecutableDirectory());
  kp_module_t module = nullptr;
  // With no registry path and no ini at all, the factory is loaded by its bare file name;
  // otherwise the ini must pass every check below.
  if (!registry_path.empty() || kp_file_exists(ini.c_str())) {
    // Checked first, so a looping or overlong redirect is named instead of appearing as a missing
    // file.
    const std::string redirect = RedirectProblem(registry_path);
    if (!redirect.empty()) {
      *error = "cannot find the factory library: " + redirect;
      return false;
    }
    if (!kp_file_exists(ini.c_str())) {
      *error = "configuration file not found: " + ini;
      return false;
    }
    if (ProfileValue(ini, "361", "DLL").empty()) {
      *error = "cannot find the factory library: no [361] DLL in " + ini;
      return false;
    }
    factory_file_ = korvo::ResolveFactoryDllPath(ini);
    // The error_code overload keeps a failing status query from throwing; is_directory is then
    // false and loading reports the problem.
    std::error_code ec;
    if (std::filesystem::is_directory(factory_file_, ec)) {
      *error = "cannot load the factory library " + factory_file_ + ": is a directory ([361] DLL in " + ini + ")";
      return false;
    }
  } else {
    factory_file_ = "VelFact.dll";
  }
  module = kp_module_load(factory_file_.c_str());
  if (!module) {
    *error = "cannot load the factory library " + factory_file_ + ": " + kp_module_last_error();
    return false;
  }
  char path[4096];
  // Replaced by the loaded module's full path when it can be read, so later messages name the file
  // actually loaded.
  if (kp_module_file_name(module, path, sizeof path)) factory_file_ = path;
  factory_ = korvo::FactoryFromModule(module);
  if (!factory_) {
    *error = "the factory library " + factory_file_ + " gave no ComponentFactory";
    return false;
  }
  return true;
}

korvo::IComponent* FactoryHost::Create(uint32_t id) const {
  // Each component receives the registry path given to Open; without a factory nothing is created.
  return factory_ ? factory_->CreateComponentById(id, registry_path_.c_str()) : nullptr;
}

std::vector<uint32_t> FactoryHost::ComponentIds() const {
  std::vector<uint32_t> ids;
  if (!factory_) return ids;
  // A first call with no array returns the count; the second fills the array sized to it.
  int32_t count = factory_->GetComponentIDs(nullptr, 0);
  if (count <= 0) return ids;
  ids.resize(static_cast<size_t>(count));
  factory_->GetComponentIDs(ids.data(), static_cast<uint32_t>(count));
  return ids;
}

// Maps a known component id to its class name by a linear search of the table; any other id gives
// "?".
const char* ComponentClassName(uint32_t id) {
  static const struct {
    uint32_t id;
    const char* name;
  } kNames[] = {
      {1382, "CPrlxProxy"},       {1121, "CXmlDocument"},
      {50, "CInterval"},          {51, "CTimeout"},
      {3, "CMemoryAllocator"},    {1420, "CGameServerProtocalHandler"},
      {1427, "CHubdAdapter"},     {1425, "CKdrProtocalHandler"},
      {1068, "CIPCChannel"},      {132, "CThread"},
      {7, "CBase64"},             {65, "CMD5Digest"},
      {64, "CSymmetricCipher"},   {256, "CVfsBuffer"},
      {257, "CVfsBufferCache"},   {263, "CVfsFileMapper"},
      {258, "CVfsLocalFileSystem"}, {260, "CFileSystemManager"},
      {261, "CVfsHandleAllocator"}, {259, "CVfsPackFileSystem"},
      {262, "CVfsZlibFilter"},
  };
  for (const auto& n : kNames)
    if (n.id == id) return n.name;
  return "?";
}

}  // namespace korvo_tool
