// pack_file_system_messages.h -- the pack file system's messages and error sink, shared by its source files.
#ifndef KORVO_COMPONENTS_VFS_PACK_FILE_SYSTEM_MESSAGES_H
#define KORVO_COMPONENTS_VFS_PACK_FILE_SYSTEM_MESSAGES_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include "vfs_error.h"

namespace korvo::vfs::packfs {

// The source name this unit's messages carry (the pack format reports under
// it too).
inline constexpr const char* kVfsSource = "components/vfs/vfilesys";

// X(name, text): this unit's plain messages.
#define KORVO_PACKFS_MESSAGES(X)                          \
  X(kMsgRootNotFound, "root not found")                   \
  X(kMsgInvalidRoot, "invalid root handle")               \
  X(kMsgHrootNotFound, "hroot not found")                 \
  X(kMsgCreateBuffer, "create buffer error!")             \
  X(kMsgHeadMemory, "memory not enough!")                 \
  X(kMsgNoRightToDelete, "no right to del file")          \
  X(kMsgDeleteFileMissing, "del file not exist")          \
  X(kMsgTargetIsDir, "target is dir")                     \
  X(kMsgDeleteDirMissing, "del dir not exist")            \
  X(kMsgTargetIsFile, "target is file")                   \
  X(kMsgFreeFdt, "free fdt error")                        \
  X(kMsgStartNotFound, "start path not found!")           \
  X(kMsgFindUnknown, "hfind not exist")                   \
  X(kMsgInvalidSource, "invalid src root handle")         \
  X(kMsgInvalidTarget, "invalid trg root handle")         \
  X(kMsgReadFile, "read file error!")                     \
  X(kMsgWriteFile, "write file error!")                   \
  X(kMsgDecodedSize, "file decoded size error")           \
  X(kMsgRootCannotWrite, "root couldn't write")

// Each X(name, text) entry becomes one inline constexpr constant of the packfs namespace, so every
// source file that includes this header shares a single definition of each message. These are the
// plain texts for VFS_ERROR and VFS_FAIL_IF, which wrap them as "%s(%d) : error %s\n" with the
// source name and line. For example, kMsgRootNotFound is reported as "<source>(<line>) : error
// root not found". To add a message, add one X line to KORVO_PACKFS_MESSAGES; its name must not
// repeat an existing one in this namespace.
#define KORVO_PACKFS_MESSAGE_CONSTANT(name, text) inline constexpr const char* name = text;
// The list is expanded once here, and the helper macro is undefined straight after so it cannot
// clash with other headers. The path messages below are different: they are whole formats taking
// the source, the line and then a path, so they go to VFS_ERROR_F or VFS_FAIL_IF_F, never to
// VFS_ERROR.
KORVO_PACKFS_MESSAGES(KORVO_PACKFS_MESSAGE_CONSTANT)
#undef KORVO_PACKFS_MESSAGE_CONSTANT

// X(name, format): messages that name a path; source, line, then the path.
#define KORVO_PACKFS_PATH_MESSAGES(X)                                                  \
  X(kFmtNotAFile, "%s(%d) : error root [%s] not a fle\n")                              \
  X(kFmtNotExist, "%s(%d) : error root [%s] not exist\n")                              \
  X(kFmtMountedTwice, "%s(%d) : error root [%s] mount more than once\n")               \
  X(kFmtFileOpen, "%s(%d) : error file [%s] open error\n")                             \
  X(kFmtHrootMissing, "%s(%d) : error hroot [%s] not exist!\n")                        \
  X(kFmtOpenMissing, "%s(%d) : error open root [%s] not exist\n")                      \
  X(kFmtOpenFailed, "%s(%d) : error root [%s] open error!\n")                          \
  X(kFmtWriteOpenMissing, "%s(%d) : error root [%s] write open error, root not exist\n") \
  X(kFmtFileWriteOpen, "%s(%d) : error file [%s] write open error!\n")                 \
  X(kFmtRootWriteOpen, "%s(%d) : error root [%s] write open error!\n")                 \
  X(kFmtWriteHeads, "%s(%d) : error write vfs [%s] heads error\n")                     \
  X(kFmtCreatePath, "%s(%d) : error couldn't create path %s\n")                        \
  X(kFmtFileNotFound, "%s(%d) : error file [%s] not found\n")                          \
  X(kFmtCopyNotFound, "%s(%d) : error file %s not found\n")                            \
  X(kFmtCopyCreatePath, "%s(%d) : error create path %s error\n")

#define KORVO_PACKFS_PATH_CONSTANT(name, format) inline constexpr const char* name = format;
KORVO_PACKFS_PATH_MESSAGES(KORVO_PACKFS_PATH_CONSTANT)
#undef KORVO_PACKFS_PATH_CONSTANT

// Where the unit's messages go; set by the creation function.
inline IVfsErrorSink* Sink() { return GetVfsErrorSink(VfsUnit::kPackFileSystem); }

}  // namespace korvo::vfs::packfs

#endif
