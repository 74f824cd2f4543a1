// mock_factory.cpp -- the mock factory library's ComponentFactory and registry.
#include "korvo_test/mock_factory.h"

#include <cstring>

namespace korvo_test {
namespace {

// Allocated on first use and never freed, so the control object stays valid even while static
// objects are being destroyed; the mock objects and the exported mock_factory_control all reach
// this one instance.
MockFactoryControl& Control() {
  static MockFactoryControl* control = new MockFactoryControl;
  return *control;
}

// Fills the bookkeeping slots that the factory and the registry share: the ID comes from the
// interface's kComponentId, the version is 1, and Release does nothing, so these objects live as
// long as whatever holds them. The free-on-unload flag is only stored and handed back.
template <class Interface>
class MockObject : public Interface {
 public:
  uint32_t KORVO_CALL GetComponentID() override { return Interface::kComponentId; }
  uint32_t KORVO_CALL GetVersion() override { return 1; }
  void KORVO_CALL Release(int32_t) override {}
  int32_t KORVO_CALL GetFreeOnUnload() override { return flag_; }
  void KORVO_CALL SetFreeOnUnload(int32_t f) override { flag_ = f; }
  void KORVO_CALL Reserved1() override {}
  void KORVO_CALL Reserved2() override {}
  void KORVO_CALL Reserved3() override {}

 private:
  int32_t flag_ = 0;
};

class MockRegistry : public MockObject<korvo::IConfigRegistry> {
 public:
  void KORVO_CALL Reserved8() override {}
  void KORVO_CALL Reserved9() override {}
  void KORVO_CALL Reserved10() override {}
  // Succeeds only when the test has set a root path, the parent is kConfigRootKey and the name is
  // exactly "korvo_rootpath". It then hands out the fixed handle 77, which QueryValue requires.
  int32_t KORVO_CALL OpenKey(uintptr_t parent, const char* name, uint32_t, uintptr_t, uintptr_t* key) override {
    if (Control().root_path.empty() || parent != korvo::kConfigRootKey || std::strcmp(name, "korvo_rootpath")) return 0;
    *key = 77;
    return 1;
  }
  void KORVO_CALL Reserved12() override {}
  void KORVO_CALL Reserved13() override {}
  int32_t KORVO_CALL QueryValue(uintptr_t key, const char* name, uint32_t* type, void* buffer,
                                uint32_t* size) override {
    const std::string& root = Control().root_path;
    // Needs handle 77, the exact value name, type 1 and room for the path plus its terminator. For
    // example, a 4-character root needs *size of at least 5. On success *size is left as it was.
    if (key != 77 || std::strcmp(name, "korvo_rootpath_data") || *type != 1 || *size < root.size() + 1) return 0;
    std::memcpy(buffer, root.c_str(), root.size() + 1);
    return 1;
  }
};

class MockFactory : public MockObject<korvo::IComponentFactory> {
 public:
  // Every request is recorded, including those for the factory and the registry, with a null path
  // stored as an empty string. Those two IDs are answered by the mock itself; any other ID goes to
  // the test's create hook, or gives null when no hook is set.
  korvo::IComponent* KORVO_CALL CreateComponentById(uint32_t id, const char* path) override {
    Control().requests.emplace_back(id, path ? path : "");
    if (id == korvo::kComponentIdFactory) return this;
    if (id == korvo::kComponentIdConfigRegistry) return &registry_;
    return Control().create ? Control().create(id, path) : nullptr;
  }
  // Records the module ID and hands back the masks and shared file that the test preset in the
  // control; it reports success every time.
  int32_t KORVO_CALL RegisterLogModule(const char*, uint32_t module_id, uint32_t* debug_mask, uint32_t* file_mask,
                                       korvo::SharedLogFile** shared) override {
    Control().log_modules.push_back(module_id);
    *debug_mask = Control().debug_mask;
    *file_mask = Control().file_mask;
    *shared = Control().shared_file;
    return 1;
  }
  int32_t KORVO_CALL GetComponentIDs(uint32_t*, uint32_t) override { return 0; }
  int32_t KORVO_CALL IsLibraryIdle(kp_module_t) override { return 0; }
  int32_t KORVO_CALL GetConfigPath(char*, uint32_t) override { return 0; }
  void KORVO_CALL ReleaseLibrary(kp_module_t library) override { Control().released_libraries.push_back(library); }
  void KORVO_CALL Reserved4() override {}
  void KORVO_CALL Reserved5() override {}
  void KORVO_CALL RegisterSingleton(uint32_t id, korvo::IComponent* c) override {
    Control().singletons.emplace_back(id, c);
  }
  // Owned means this factory, its registry, or any component that the test put into the control's
  // owned set.
  int32_t KORVO_CALL OwnsComponent(korvo::IComponent* c) override {
    return c == this || c == &registry_ || Control().owned.count(c) ? 1 : 0;
  }

 private:
  MockRegistry registry_;
};

}  // namespace
}  // namespace korvo_test

extern "C" KP_EXPORT korvo_test::MockFactoryControl* mock_factory_control() { return &korvo_test::Control(); }

// The factory is built on the first call and kept. With refuse_factory set, every ID fails, the
// factory included. Any other ID goes through CreateComponentById with a null path, so it is
// recorded like any other request.
extern "C" KP_EXPORT korvo::IComponent* KORVO_CALL CreateComponent(int32_t id, uint32_t) {
  static korvo_test::MockFactory* factory = new korvo_test::MockFactory;
  if (korvo_test::Control().refuse_factory) return nullptr;
  if (id == static_cast<int32_t>(korvo::kComponentIdFactory)) return factory;
  return factory->CreateComponentById(static_cast<uint32_t>(id), nullptr);
}
