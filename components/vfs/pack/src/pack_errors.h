// pack_errors.h -- the pack format's messages, how they reach the error sink, and the failure guards.
#ifndef KORVO_PACK_SRC_PACK_ERRORS_H
#define KORVO_PACK_SRC_PACK_ERRORS_H

#ifndef KORVO_INTERNAL_KORVO_PACK_FORMAT
#error "internal header of korvo_pack_format: include its public headers instead"
#endif

#include "korvo/pack/error_sink.h"

namespace korvo::vfs {

// Source path that every pack message carries, as "%s(%d) : error %s\n".
// The messages are the pack file system's (259), and carry its name
// wherever the format's code lives.
constexpr const char* kPackSourcePath = "components/vfs/vfilesys";

// X(NAME, text): the plain messages of the pack format.
#define KORVO_PACK_MESSAGES(X)                                          \
  X(WRONG_OFFSET, "wrong set file offset")                              \
  X(MOUNT_HEAD_READ, "read VFS file head error")                        \
  X(WRITE_HEAD_READ, "read vfs head error!")                            \
  X(FDT_LINK_LOW, "fdt data error!")                                    \
  X(FDT_LINK_BAD, "fdt data error")                                     \
  X(READ_FILE, "read file error!")                                      \
  X(READ_FILE_WRITABLE, "read file error")                              \
  X(BLOCK_SIZE, "file block size error")                                \
  X(HEAD_TAG_INVALID, "head tag invalid")                               \
  X(BLOCK_HEAD_TAG, "file block head tag error")                        \
  X(ROOT_READ_ONLY, "root couldn't write")                              \
  X(CHAIN_HEAD_TAG, "file head tag error!")                             \
  X(CHAIN_TAIL_TAG, "file head tag error")                              \
  X(FREE_HEAD_TAG, "free block head tag error!")                        \
  X(WRITE_FILE, "write file error!")                                    \
  X(FREE_READ, "error read file")                                       \
  X(FREE_HEAD_TAG_INVALID, "file head tag invalid")                     \
  X(FREE_CHAIN, "free file block error")                                \
  X(WRITE_HEAD, "write vfs head error")                                 \
  X(WRITE_FDT_COUNT, "write fdt count error")                           \
  X(FDT_LINK_TO_OFFSET, "error fdtlink2offset")                         \
  X(FDT_OVER_RANGE, "fdt data error, some memory access over range")    \
  X(WRITE_FDT_RECORDS, "WriteFDT error!")                               \
  X(WRITE_FDT, "write vfs fdt error")

enum class PackMessage {
#define KORVO_PACK_MESSAGE_ENUM(name, text) name,
  KORVO_PACK_MESSAGES(KORVO_PACK_MESSAGE_ENUM)
#undef KORVO_PACK_MESSAGE_ENUM
};

// X(NAME, format): messages that name a pack; the format takes the source
// path, the line and the pack's full path.
#define KORVO_PACK_PATH_MESSAGES(X)                              \
  X(MOUNT_FDT_READ, "%s(%d) : error read [%s] FDT error\n")      \
  X(WRITE_FDT_READ, "%s(%d) : error read file[%s] fdt error\n")  \
  X(FDT_RELINK, "%s(%d) : error VFS[%s] fdt relink error!\n")

enum class PackPathMessage {
#define KORVO_PACK_PATH_MESSAGE_ENUM(name, format) name,
  KORVO_PACK_PATH_MESSAGES(KORVO_PACK_PATH_MESSAGE_ENUM)
#undef KORVO_PACK_PATH_MESSAGE_ENUM
};

// The text of a plain message, the format of a path message.
const char* PackMessageText(PackMessage message);
const char* PackPathMessageFormat(PackPathMessage message);

// "%s(%d) : error %s\n" with the source path, line and message text.
void PackReport(const PackErrorSink& sink, int line, PackMessage message);
// The message's own format with the source path, line and pack path.
void PackReportPath(const PackErrorSink& sink, int line, PackPathMessage message, const char* pack_path);

}  // namespace korvo::vfs

// The format's failure guards, the one family its code uses. Every
// routine that can fail returns bool, so a guard that fails returns false.
// Messages are PackMessage or PackPathMessage values, reported at the
// caller's line.

// Reports message.
#define PACK_ERROR(sink, message) ::korvo::vfs::PackReport((sink), __LINE__, (message))
// Reports a message that names the pack at path.
#define PACK_ERROR_PATH(sink, message, path) ::korvo::vfs::PackReportPath((sink), __LINE__, (message), (path))
// Reports message and fails when cond holds.
#define PACK_FAIL_IF(cond, sink, message) \
  do {                                    \
    if (cond) {                           \
      PACK_ERROR(sink, message);          \
      return false;                       \
    }                                     \
  } while (0)
// Fails without a message when cond holds: for failures the caller
// reports in its own words (an FDT read names the pack, which only the
// caller knows).
#define PACK_FAIL_QUIETLY_IF(cond) \
  do {                             \
    if (cond) return false;        \
  } while (0)

#endif
