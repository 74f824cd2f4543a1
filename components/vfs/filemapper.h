// filemapper.h -- CVfsFileMapper (component 263) and the creation function the VFS uses.
#ifndef KORVO_COMPONENTS_VFS_FILEMAPPER_H
#define KORVO_COMPONENTS_VFS_FILEMAPPER_H

#include <map>
#include <mutex>
#include <string>

#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/file_mapper.h"
#include "runtime/component_base.h"

namespace korvo::vfs {

class CVfsFileMapper final : public TComponentBase<CVfsFileMapper, IVfsFileMapper, IVfsFileMapper::kComponentId> {
 public:
  int32_t KORVO_CALL AddMapping(const char* name, VfsHandle owner, VfsValue value) override;
  VfsHandle KORVO_CALL FindMapping(const char* name, VfsValue* value) override;
  void KORVO_CALL Clear() override;
  void KORVO_CALL Destroy() override;
  const char* KORVO_CALL NextMappedName() override;
  void KORVO_CALL ComponentFinalize() override;

 private:
  struct MappedFile {
    VfsHandle owner;
    VfsValue value;
  };

  std::recursive_mutex lock_;                // Destroy holds it while finalization clears
  std::map<std::string, MappedFile> names_;  // lower-cased names
};

// A file mapper through the factory, owned by the caller (Destroy).
// Reports "create filemapper interface fail!" to sink when none comes back;
// a non-null sink becomes the unit's sink.
IVfsFileMapper* CreateFileMapper(IVfsErrorSink* sink);

}  // namespace korvo::vfs

#endif
