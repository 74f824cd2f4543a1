// factory_object.h -- the IComponent slots shared by the factory's own objects,
// which live as long as the process and ignore Release.
#ifndef KORVO_FACTORY_FACTORY_OBJECT_H
#define KORVO_FACTORY_FACTORY_OBJECT_H

#ifndef KORVO_INTERNAL_KORVO_FACTORY_CORE
#error "internal header of korvo_factory_core: include its public headers instead"
#endif

#include "korvo/component.h"

namespace korvo_factory {

template <class Interface>
class TFactoryObject : public Interface {
 public:
  uint32_t KORVO_CALL GetComponentID() override { return Interface::kComponentId; }
  uint32_t KORVO_CALL GetVersion() override { return 1; }
  void KORVO_CALL Release(int32_t) override {}  // owned by the factory library
  int32_t KORVO_CALL GetFreeOnUnload() override { return free_on_unload_; }
  void KORVO_CALL SetFreeOnUnload(int32_t flag) override { free_on_unload_ = flag; }
  void KORVO_CALL Reserved1() override {}
  void KORVO_CALL Reserved2() override {}
  void KORVO_CALL Reserved3() override {}

 protected:
  ~TFactoryObject() = default;

 private:
  int32_t free_on_unload_ = 0;
};

}  // namespace korvo_factory

#endif
