// pack_errors.cpp -- message texts of the pack format and their formatting for the error sink.
#include "pack_errors.h"

#include <stdio.h>

namespace korvo::vfs {
namespace {

// Expanded from the same list as PackMessage, so entry int(message) is that message's text.
constexpr const char* kMessageTexts[] = {
#define KORVO_PACK_MESSAGE_TEXT(name, text) text,
    KORVO_PACK_MESSAGES(KORVO_PACK_MESSAGE_TEXT)
#undef KORVO_PACK_MESSAGE_TEXT
};

// Likewise in PackPathMessage order.
constexpr const char* kPathFormats[] = {
#define KORVO_PACK_PATH_MESSAGE_FORMAT(name, format) format,
    KORVO_PACK_PATH_MESSAGES(KORVO_PACK_PATH_MESSAGE_FORMAT)
#undef KORVO_PACK_PATH_MESSAGE_FORMAT
};

// Formatted messages live in 1024-byte buffers, as everywhere in the system.
constexpr size_t kLineSize = 1024;

}  // namespace

const char* PackMessageText(PackMessage message) { return kMessageTexts[int(message)]; }

const char* PackPathMessageFormat(PackPathMessage message) { return kPathFormats[int(message)]; }

// A report callback gets the format and arguments and is preferred; otherwise fn gets the text
// formatted here, cut to 1023 characters. With neither set nothing is reported.
void PackReport(const PackErrorSink& sink, int line, PackMessage message) {
  if (sink.report)
    return sink.report(sink.context, "%s(%d) : error %s\n", kPackSourcePath, line, PackMessageText(message));
  if (!sink.fn) return;
  char text[kLineSize];
  snprintf(text, sizeof text, "%s(%d) : error %s\n", kPackSourcePath, line, PackMessageText(message));
  sink.fn(sink.context, text);
}

void PackReportPath(const PackErrorSink& sink, int line, PackPathMessage message, const char* pack_path) {
  // A null pack path is shown as an empty string.
  if (sink.report)
    return sink.report(sink.context, PackPathMessageFormat(message), kPackSourcePath, line, pack_path ? pack_path : "");
  if (!sink.fn) return;
  char text[kLineSize];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
  snprintf(text, sizeof text, PackPathMessageFormat(message), kPackSourcePath, line, pack_path ? pack_path : "");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  sink.fn(sink.context, text);
}

}  // namespace korvo::vfs
