// error_sink.h -- where the pack format's messages go.
#ifndef KORVO_PACK_ERROR_SINK_H
#define KORVO_PACK_ERROR_SINK_H

namespace korvo::vfs {

// fn receives each finished message line: "<source>(<line>) : error <text>"
// and a line feed, at most 1023 characters. A sink without fn drops them,
// and errors are then only returned. context is passed back as it is.
struct PackErrorSink {
  void (*fn)(void* context, const char* line) = nullptr;
  void* context = nullptr;
};

}  // namespace korvo::vfs

#endif
