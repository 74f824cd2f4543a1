// A deliberate reach into another library's internals by a relative path:
// the internal header's guard must stop it.
#include "../../runtime/src/memory_allocator.h"
