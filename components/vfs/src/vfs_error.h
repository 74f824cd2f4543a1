// vfs_error.h -- how the VFS units report errors: the library-wide sink of each unit and the message helpers.
//
// Every message reaches an IVfsErrorSink as "%s(%d) : error %s\n" with the
// reporting unit's source path, the line and the message; messages that
// name a file use their own format, which starts the same way. A unit
// given no sink reports to the debugger output.
#ifndef KORVO_COMPONENTS_VFS_VFS_ERROR_H
#define KORVO_COMPONENTS_VFS_VFS_ERROR_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include "korvo/platform/error.h"
#include "korvo/vfs/error_sink.h"

namespace korvo::vfs {

constexpr const char* kVfsErrorFormat = "%s(%d) : error %s\n";

// X(name, text): the messages every unit may report (the file systems
// add their own in their messages headers).
#define KORVO_VFS_MESSAGES(X)                                      \
  X(kMsgParamError, "param error!")                                \
  X(kMsgMemoryNotEnough, "memory not enough")                      \
  X(kMsgHandleAllocCreate, "handle alloc interface create error!") \
  X(kMsgFileMapperCreate, "create filemapper interface fail!")     \
  X(kMsgBufferCreate, "buffer interface create error")             \
  X(kMsgBufferInit, "buffer interface init failed")                \
  X(kMsgBufferCacheCreate, "buffercache interface create error")   \
  X(kMsgBufferCacheInit, "buffercache interface init failed")      \
  X(kMsgPreSave, "RWFilter PreSave error!")                        \
  X(kMsgPostLoad, "RWFilter PostLoad error!")                      \
  X(kMsgFileSystemCreate, "vfs inerface create error")             \
  X(kMsgFileSystemInit, "vfs inerface init failed")

// A name refused before anything was made of it; source, line, the name,
// then the cause.
constexpr const char* kVfsFmtNameRefused = "%s(%d) : error name [%s] refused: %s\n";
// A copy or move whose target is its source; source, line, the name.
constexpr const char* kVfsFmtSameFile = "%s(%d) : error file [%s] is its own target\n";

#define KORVO_VFS_MESSAGE_CONSTANT(name, text) constexpr const char* name = text;
KORVO_VFS_MESSAGES(KORVO_VFS_MESSAGE_CONSTANT)
#undef KORVO_VFS_MESSAGE_CONSTANT

// Components obtained through the factory cannot be handed a sink: each
// unit keeps one for all its objects, set by the unit's creation function.
enum class VfsUnit {
  kBuffer,
  kBufferCache,
  kFileMapper,
  kHandleAlloc,
  kZlibFilter,
  kPackFileSystem,
  kLocalFileSystem,
  kManager,
  kCount,
};

// The sink must outlive its use; null forgets it. A unit without one
// reports to the debugger output.
void SetVfsErrorSink(VfsUnit unit, IVfsErrorSink* sink);
IVfsErrorSink* GetVfsErrorSink(VfsUnit unit);

// "%s(%d) : error %s\n" with source, line and message; nothing without a sink.
void ReportVfsError(IVfsErrorSink* sink, const char* source, int line, const char* message);

}  // namespace korvo::vfs

// The one family of failure guards of the VFS units. Each reports to a
// sink (none: nothing) a line naming kVfsSource, which the unit defines
// (a constant, or a member in a file system): the source name its lines
// have always carried, whatever its file is called now.
//   VFS_ERROR(sink, message)                  "%s(%d) : error %s\n"
//   VFS_ERROR_F(sink, format, args...)        a format of its own, which
//                                             takes the source, the line,
//                                             then args
//   VFS_FAIL_IF(cond, sink, message, result)  reports and returns result
//                                             when cond holds
//   VFS_FAIL_IF_F(cond, sink, result, format, args...)
#define VFS_ERROR(sink, message) ::korvo::vfs::ReportVfsError((sink), kVfsSource, __LINE__, (message))
#define VFS_ERROR_F(sink, format, ...)                                                  \
  do {                                                                                  \
    if (::korvo::vfs::IVfsErrorSink* vfs_sink_ = (sink))                                \
      vfs_sink_->Report((format), kVfsSource, static_cast<int>(__LINE__), __VA_ARGS__); \
  } while (0)
// A failure whose cause the caller should be able to name: reported as
// VFS_ERROR_F, then the thread's last error set to code (after the
// report, which may touch it).
//   VFS_REFUSE(sink, code, format, args...)
#define VFS_REFUSE(sink, code, format, ...)   \
  do {                                        \
    VFS_ERROR_F(sink, format, __VA_ARGS__);   \
    kp_set_last_error(code);                  \
  } while (0)
#define VFS_FAIL_IF(cond, sink, message, result) \
  do {                                           \
    if (cond) {                                  \
      VFS_ERROR(sink, message);                  \
      return result;                             \
    }                                            \
  } while (0)
#define VFS_FAIL_IF_F(cond, sink, result, format, ...) \
  do {                                                 \
    if (cond) {                                        \
      VFS_ERROR_F(sink, format, __VA_ARGS__);          \
      return result;                                   \
    }                                                  \
  } while (0)

#endif
