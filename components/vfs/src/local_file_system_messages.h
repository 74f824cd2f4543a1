// local_file_system_messages.h -- the local file system's messages and error sink, shared by its source files.
#ifndef KORVO_COMPONENTS_VFS_LOCAL_FILE_SYSTEM_MESSAGES_H
#define KORVO_COMPONENTS_VFS_LOCAL_FILE_SYSTEM_MESSAGES_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include "vfs_error.h"

namespace korvo::vfs::localfs {

inline constexpr const char* kVfsSource = "components/vfs/localfs";

// X(name, text): this unit's own messages (argument errors use the shared
// "param error!").
#define KORVO_LOCALFS_MESSAGES(X)            \
  X(kMsgCreate, "vfs inerface create error") \
  X(kMsgInit, "vfs inerface init failed")

#define KORVO_LOCALFS_MESSAGE_CONSTANT(name, text) inline constexpr const char* name = text;
KORVO_LOCALFS_MESSAGES(KORVO_LOCALFS_MESSAGE_CONSTANT)
#undef KORVO_LOCALFS_MESSAGE_CONSTANT

// Where the unit's messages go; set by the creation function.
inline IVfsErrorSink* Sink() { return GetVfsErrorSink(VfsUnit::kLocalFileSystem); }

}  // namespace korvo::vfs::localfs

#endif
