// error_sink.h -- where the pack format's messages go.
#ifndef KORVO_PACK_ERROR_SINK_H
#define KORVO_PACK_ERROR_SINK_H

namespace korvo::vfs {

// fn receives each finished message line: "<source>(<line>) : error <text>"
// and a line feed, at most 1023 characters. report, when set, receives
// each message unformatted instead: its format ("%s(%d) : error %s\n", or
// a path message's own, which takes the same three arguments) with the
// source path, the line and the text (the message, or the pack's path), for
// a sink that takes a format and its arguments. A sink with neither drops
// them, and errors are then only returned. context is passed back as it is.
struct PackErrorSink {
  void (*fn)(void* context, const char* line) = nullptr;
  void (*report)(void* context, const char* format, const char* source, int line, const char* text) = nullptr;
  void* context = nullptr;
};

}  // namespace korvo::vfs

#endif
