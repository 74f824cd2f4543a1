// factory.h -- the interfaces of the factory library: IComponentFactory (361)
// and the configuration registry IConfigRegistry (991).
//
// The factory library lives outside the component library. This library
// calls only the slots marked "called by the library"; the others belong to
// our stand-in factory and serve hosts and tools.
#ifndef KORVO_FACTORY_H
#define KORVO_FACTORY_H

#include "korvo/component.h"
#include "korvo/platform/file.h"
#include "korvo/platform/lock.h"
#include "korvo/platform/module.h"

namespace korvo {

// A shared, already opened log file and the lock serializing writes to it;
// both are owned by the factory library.
struct SharedLogFile {
  kp_lock_t* lock;
  kp_file_t file;
};

class IComponentFactory : public IComponent {
 public:
  static constexpr uint32_t kComponentId = kComponentIdFactory;

  // Slot 8 (called by the library): the new (or shared) component serving
  // the ID, or null. registry_path selects the configuration ("Korvo.ini").
  virtual IComponent* KORVO_CALL CreateComponentById(uint32_t id, const char* registry_path) = 0;
  // Slot 9 (called by the library): fills both level masks of a module's
  // logger and may hand out the shared log file.
  virtual int32_t KORVO_CALL RegisterLogModule(const char* log_name, uint32_t module_id,
                                               uint32_t* debug_mask, uint32_t* file_mask,
                                               SharedLogFile** shared_file) = 0;
  // Slot 10: the IDs served by every configured component library, in
  // library order and then in each library's registration order. Returns
  // the total; copies at most capacity of them.
  virtual int32_t KORVO_CALL GetComponentIDs(uint32_t* ids, uint32_t capacity) = 0;
  // Slot 11: 1 when the library told the factory it has no live component
  // and nothing was created from it since.
  virtual int32_t KORVO_CALL IsLibraryIdle(kp_module_t library) = 0;
  // Slot 12: the configuration file in use (empty when none); returns its length.
  virtual int32_t KORVO_CALL GetConfigPath(char* buffer, uint32_t size) = 0;
  // Slot 13 (called by the library): the library's last component is gone.
  virtual void KORVO_CALL ReleaseLibrary(kp_module_t library) = 0;
  virtual void KORVO_CALL Reserved4() = 0;  // slot 14
  virtual void KORVO_CALL Reserved5() = 0;  // slot 15
  // Slot 16 (called by the library): a singleton was created.
  virtual void KORVO_CALL RegisterSingleton(uint32_t id, IComponent* component) = 0;
  // Slot 17 (called by the library): non-zero when the factory keeps the
  // component, which smart pointers must then not release.
  virtual int32_t KORVO_CALL OwnsComponent(IComponent* component) = 0;

 protected:
  ~IComponentFactory() = default;
};

// Predefined parent key under which the root path lives.
constexpr uintptr_t kConfigRootKey = 0x3FFFFFF4u;
constexpr uint32_t kConfigValueText = 1;

class IConfigRegistry : public IComponent {
 public:
  static constexpr uint32_t kComponentId = kComponentIdConfigRegistry;

  virtual void KORVO_CALL Reserved8() = 0;   // slot 8
  virtual void KORVO_CALL Reserved9() = 0;   // slot 9
  virtual void KORVO_CALL Reserved10() = 0;  // slot 10
  // Slot 11: opens a key; non-zero on success.
  virtual int32_t KORVO_CALL OpenKey(uintptr_t parent, const char* name, uint32_t options,
                                     uintptr_t access, uintptr_t* key) = 0;
  virtual void KORVO_CALL Reserved12() = 0;  // slot 12
  virtual void KORVO_CALL Reserved13() = 0;  // slot 13
  // Slot 14: reads a value; *type in: wanted type; *size in: buffer size,
  // out: bytes stored (terminator included). Non-zero on success.
  virtual int32_t KORVO_CALL QueryValue(uintptr_t key, const char* name, uint32_t* type,
                                        void* buffer, uint32_t* size) = 0;

 protected:
  ~IConfigRegistry() = default;
};

}  // namespace korvo

#endif
