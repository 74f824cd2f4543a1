// factory_host.cpp -- finding and loading the factory library.
#include "korvo/host/factory_host.h"

#include "korvo/platform/file.h"
#include "korvo/platform/module.h"
#include "korvo/runtime/factory_loader.h"
#include "korvo/runtime/ini_path.h"

namespace korvo_tool {

bool FactoryHost::Open(const std::string& registry_path, std::string* error) {
  registry_path_ = registry_path;
  std::string ini = korvo::ResolveIniPath(registry_path.c_str(), korvo::ExecutableDirectory());
  kp_module_t module = nullptr;
  if (!registry_path.empty() || kp_file_exists(ini.c_str())) {
    if (!kp_file_exists(ini.c_str())) {
      *error = "configuration file not found: " + ini;
      return false;
    }
    factory_file_ = korvo::ResolveFactoryDllPath(ini);
    if (factory_file_.empty()) {
      *error = "no [361] DLL in " + ini;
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
  if (kp_module_file_name(module, path, sizeof path)) factory_file_ = path;
  factory_ = korvo::FactoryFromModule(module);
  if (!factory_) {
    *error = "the factory library " + factory_file_ + " gave no ComponentFactory";
    return false;
  }
  return true;
}

korvo::IComponent* FactoryHost::Create(uint32_t id) const {
  return factory_ ? factory_->CreateComponentById(id, registry_path_.c_str()) : nullptr;
}

std::vector<uint32_t> FactoryHost::ComponentIds() const {
  std::vector<uint32_t> ids;
  if (!factory_) return ids;
  int32_t count = factory_->GetComponentIDs(nullptr, 0);
  if (count <= 0) return ids;
  ids.resize(static_cast<size_t>(count));
  factory_->GetComponentIDs(ids.data(), static_cast<uint32_t>(count));
  return ids;
}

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
