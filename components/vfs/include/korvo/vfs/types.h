// types.h -- the handle and owner-value types shared by every VFS interface.
#ifndef KORVO_VFS_TYPES_H
#define KORVO_VFS_TYPES_H

#include <cstdint>

namespace korvo::vfs {

// Mount, root, file and search handles and cache identifiers all come from
// one handle allocator: non-negative, and kInvalidHandle for none.
using VfsHandle = int32_t;
constexpr VfsHandle kInvalidHandle = -1;

// The value an owner registers beside its handle in a file mapper and the
// buffer cache (an FDT record, a file handle). 32 bits on the target;
// pointer-wide so that an owner may store the address of its record.
using VfsValue = uintptr_t;

}  // namespace korvo::vfs

#endif
