// component.h -- IComponent and IEventSource, the interfaces every component shares.
//
// Interfaces are abstract classes without data members and without virtual
// destructors, so that operation N sits in slot N of the object's table: a
// host compiled separately can call slot N by index and reach operation N.
// Every component interface begins with the eight IComponent slots; its own
// operations follow from slot 8.
#ifndef KORVO_COMPONENT_H
#define KORVO_COMPONENT_H

#include <cstdint>

#include "korvo/platform/defs.h"

// Calling convention of interface slots and exported entry points.
#define KORVO_CALL KP_STDCALL

namespace korvo {

// Component IDs this runtime itself knows about.
enum : uint32_t {
  kComponentIdAllocator = 3,
  kComponentIdFileSystemManager = 260,
  kComponentIdFactory = 361,
  kComponentIdConfigRegistry = 991,
};

class IComponent {
 public:
  virtual uint32_t KORVO_CALL GetComponentID() = 0;  // slot 0
  virtual uint32_t KORVO_CALL GetVersion() = 0;      // slot 1: always 1
  // Slot 2. Two-stage release: finalizes now, destroys once no guarded call
  // is running. Singletons ignore a release with force 0.
  virtual void KORVO_CALL Release(int32_t force) = 0;
  virtual int32_t KORVO_CALL GetFreeOnUnload() = 0;         // slot 3
  virtual void KORVO_CALL SetFreeOnUnload(int32_t flag) = 0;  // slot 4
  virtual void KORVO_CALL Reserved1() = 0;                   // slot 5
  virtual void KORVO_CALL Reserved2() = 0;                   // slot 6
  virtual void KORVO_CALL Reserved3() = 0;                   // slot 7

 protected:
  ~IComponent() = default;  // objects are destroyed only through Release
};

// Second interface of components that fire events. One record per sink,
// ordered by sink address; the component does not own its sinks.
class IEventSource {
 public:
  // Replaces any earlier registration of the same sink; a null sink is ignored.
  virtual void KORVO_CALL AddEventSink(void* sink, uint32_t value) = 0;
  virtual void KORVO_CALL RemoveEventSink(void* sink) = 0;

 protected:
  ~IEventSource() = default;
};

}  // namespace korvo

#endif
