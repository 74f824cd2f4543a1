// buffer.h -- CVfsBuffer (component 256) and CreateBuffer, the way every VFS unit makes a buffer.
#ifndef KORVO_COMPONENTS_VFS_BUFFER_H
#define KORVO_COMPONENTS_VFS_BUFFER_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include "korvo/vfs/buffer.h"
#include "korvo/vfs/error_sink.h"
#include "korvo/runtime/component_base.h"

namespace korvo::vfs {

class CVfsBuffer final : public TComponentBase<CVfsBuffer, IVfsBuffer, IVfsBuffer::kComponentId> {
 public:
  CVfsBuffer() = default;
  ~CVfsBuffer();

  int32_t KORVO_CALL Init(int32_t size, int32_t capacity) override;
  void KORVO_CALL Destroy() override;
  int32_t KORVO_CALL Reserve(int32_t n) override;
  int32_t KORVO_CALL GetCapacity() override;
  int32_t KORVO_CALL GetSize() override;
  int32_t KORVO_CALL SetSize(int32_t n) override;
  uint8_t* KORVO_CALL GetData() override;
  void KORVO_CALL ComponentFinalize() override {}

 private:
  uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
};

// A buffer through the factory, owned by the caller (Destroy), of capacity
// and size n. Null, reported to sink, when none comes back ("buffer
// interface create error") or it cannot hold n bytes ("buffer interface
// init failed"). A non-null sink becomes the unit's sink.
IVfsBuffer* CreateBuffer(int32_t n, IVfsErrorSink* sink);

}  // namespace korvo::vfs

#endif
