// filter.h -- IRWFilter: the read/write filter a pack file's content passes through; the zlib filter is component 262.
#ifndef KORVO_VFS_FILTER_H
#define KORVO_VFS_FILTER_H

#include "korvo/component.h"
#include "korvo/vfs/buffer.h"

namespace korvo::vfs {

// A file passes the save step on its way into a pack and the load step on
// its way out. Both steps read the input buffer's size bytes and write into
// the output buffer's block up to its capacity: the caller sizes the output
// (GetSaveBound for saving, the decoded size recorded in the FDT for
// loading), neither step grows it. A failed step returns 0 and leaves the
// output's size as it was. A pack refuses a zlib file whose recorded decoded
// size is beyond what its stored bytes can inflate to (about 1032 times);
// a host's filter may expand as far as it likes.
class IRWFilter : public IComponent {
 public:
  static constexpr uint32_t kComponentIdZlib = 262;
  static constexpr uint32_t kComponentId = kComponentIdZlib;

  // Slot 8: releases the component.
  virtual void KORVO_CALL Destroy() = 0;
  // Slot 9: the most bytes the save step can produce for the input's size;
  // 0 for a null buffer or when the bound does not fit in 32 bits. The zlib
  // filter gives the linked zlib's own bound, which newer zlib versions
  // need a few bytes above the historic formula.
  virtual int32_t KORVO_CALL GetSaveBound(IVfsBuffer* in) = 0;
  // Slot 10: encodes in into out; the bytes produced (out's new size), 0 on
  // failure.
  virtual int32_t KORVO_CALL PreSave(IVfsBuffer* in, IVfsBuffer* out) = 0;
  // Slot 11: decodes in into out; the bytes produced (out's new size), 0 on
  // failure. Content that decodes to nothing also gives 0: a caller that
  // expects an empty file knows it from the FDT.
  virtual int32_t KORVO_CALL PostLoad(IVfsBuffer* in, IVfsBuffer* out) = 0;

 protected:
  ~IRWFilter() = default;
};

}  // namespace korvo::vfs

#endif
