// A deliberate reach into another library's internals by a path from the
// source root: no target has the root on its include path, so it is not found.
#include "runtime/src/memory_allocator.h"
