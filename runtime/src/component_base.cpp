// component_base.cpp -- the out-of-line parts of the component base.
#include "korvo/runtime/component_base.h"

#include <cstring>

#include "korvo/runtime/debug_print.h"

namespace korvo {

// Writes one line to the debugger output with the component's ID and its address, printed in the
// platform's pointer format.
void ReportDestroyedWhileInUse(IComponent* component, uint32_t component_id) {
  DebugPrint("[Korvo_Error] Component destroyed while alive or in a call. ComponentID=%u IComponent* = 0x" KP_PRIPTR "\n",
             component_id, KP_PTRARG(component));
}

void ReportCallOnReleased(IComponent* component, uint32_t component_id, const char* operation) {
  DebugPrint("[Korvo_Error] %s called on a released component. ComponentID=%u IComponent* = 0x" KP_PRIPTR "\n",
             operation, component_id, KP_PTRARG(component));
}

// Copies path into out, or copies the library's registry path when path is null or empty. If the
// text and its terminator do not fit in size bytes, out keeps whatever it held. For example, size
// 4 and "a.ini" (five characters) copy nothing.
void CopyRegistryPathFor(const char* path, char* out, int32_t size) {
  if (!out || size < 1) return;
  char library_path[kPathBufferSize];
  const char* text = path;
  if (!text || !*text) {
    CopyRegistryPath(library_path);
    text = library_path;
  }
  size_t n = std::strlen(text);
  if (n >= static_cast<size_t>(size)) return;  // does not fit: nothing copied
  std::memcpy(out, text, n + 1);
}

}  // namespace korvo
