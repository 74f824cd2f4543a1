// error_sink.h -- IVfsErrorSink, where the virtual file system's components send their error lines.
#ifndef KORVO_VFS_ERROR_SINK_H
#define KORVO_VFS_ERROR_SINK_H

namespace korvo::vfs {

// Supplied by the host (through the file system manager) or by a test. Not
// a component: its one operation sits in slot 0. The components call it with
// "%s(%d) : error %s\n" and the source path, the source line and the
// message, or with a message's own format that starts the same way. The
// operation is variadic and so uses the C calling convention.
class IVfsErrorSink {
 public:
  virtual void Report(const char* format, ...) = 0;  // slot 0

 protected:
  ~IVfsErrorSink() = default;
};

}  // namespace korvo::vfs

#endif
