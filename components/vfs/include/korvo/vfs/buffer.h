// buffer.h -- IVfsBuffer (component 256): the growable block of bytes that carries every file's content.
#ifndef KORVO_VFS_BUFFER_H
#define KORVO_VFS_BUFFER_H

#include "korvo/component.h"

namespace korvo::vfs {

// One heap block of capacity bytes of which the first size are meaningful;
// 0 <= size <= capacity always holds. The data pointer is never null once
// Init succeeded, even for capacity 0. Buffers are not locked: one thread
// at a time.
class IVfsBuffer : public IComponent {
 public:
  static constexpr uint32_t kComponentId = 256;

  // Slot 8: allocates capacity bytes (any earlier block is let go) and sets
  // the size. 0, keeping the buffer as it was, when the allocation fails or
  // unless 0 <= size <= capacity.
  virtual int32_t KORVO_CALL Init(int32_t size, int32_t capacity) = 0;
  // Slot 9: releases the component; the block is freed with it.
  virtual void KORVO_CALL Destroy() = 0;
  // Slot 10: makes the capacity at least n, keeping the bytes and the size.
  // A block that must grow is asked for 2n bytes (n <= 4 MiB) or n + 4 MiB,
  // so that a buffer filled piece by piece grows rarely. 1 on success; 0,
  // with the buffer unchanged, when the heap refuses.
  virtual int32_t KORVO_CALL Reserve(int32_t n) = 0;
  // Slots 11, 12: the capacity and the size in bytes.
  virtual int32_t KORVO_CALL GetCapacity() = 0;
  virtual int32_t KORVO_CALL GetSize() = 0;
  // Slot 13: sets the size. A negative n sets 0 and a size beyond the
  // capacity sets the capacity; both report failure (0). 1 otherwise.
  virtual int32_t KORVO_CALL SetSize(int32_t n) = 0;
  // Slot 14: the bytes (capacity of them may be written); null before Init.
  virtual uint8_t* KORVO_CALL GetData() = 0;

 protected:
  ~IVfsBuffer() = default;
};

}  // namespace korvo::vfs

#endif
