// pack_native_file.h -- small steps on native files that both file storages take.
#ifndef KORVO_PACK_SRC_PACK_NATIVE_FILE_H
#define KORVO_PACK_SRC_PACK_NATIVE_FILE_H

#ifndef KORVO_INTERNAL_KORVO_PACK_FORMAT
#error "internal header of korvo_pack_format: include its public headers instead"
#endif

#include <stdint.h>

#include "korvo/platform/file.h"

namespace korvo::vfs {

// Ends the file at size bytes (shortening or lengthening it); the
// position is left there.
inline bool SetNativeFileSize(kp_file_t file, uint64_t size) {
  uint64_t at = 0;
  return size <= uint64_t(INT64_MAX) && kp_file_seek(file, static_cast<int64_t>(size), KP_SEEK_BEGIN, &at) &&
         kp_file_set_end(file);
}

}  // namespace korvo::vfs

#endif
