// file_mapper.h -- IVfsFileMapper (component 263): the VFS name index, file name to owner handle and value.
#ifndef KORVO_VFS_FILE_MAPPER_H
#define KORVO_VFS_FILE_MAPPER_H

#include "korvo/component.h"
#include "korvo/vfs/types.h"

namespace korvo::vfs {

// Mounted packs register each of their files here (owner: the mount handle,
// value: the file's FDT record); a buffer cache takes a name over while it
// holds the file (owner: the cache's identifier, value: the file handle)
// and gives it back afterwards. Names are compared with A-Z folded to a-z
// and every other byte exact. The mapper only answers what was registered
// last: an owner that has gone away (an unmounted pack) must recognise its
// own stale names. Every operation takes the mapper's lock.
class IVfsFileMapper : public IComponent {
 public:
  static constexpr uint32_t kComponentId = 263;
  // Longest name the mapper keeps, in bytes.
  static constexpr int32_t kMaxNameLength = 519;

  // Slot 8: registers name -> (owner, value), replacing any registration of
  // the name. 1 on success; 0 with "param error!" for a null name, a name
  // longer than kMaxNameLength or owner kInvalidHandle, 0 with "memory not
  // enough" when the entry cannot be made.
  virtual int32_t KORVO_CALL AddMapping(const char* name, VfsHandle owner, VfsValue value) = 0;
  // Slot 9: the owner of name, its value stored through value when that is
  // not null; kInvalidHandle for an unknown name (value untouched), and
  // with "param error!" for a null one.
  virtual VfsHandle KORVO_CALL FindMapping(const char* name, VfsValue* value) = 0;
  // Slot 10: removes every name.
  virtual void KORVO_CALL Clear() = 0;
  // Slot 11: releases the component.
  virtual void KORVO_CALL Destroy() = 0;
  // Slot 12: one listing shared by every mapper of the library, in name
  // order and never rewound: the first call starts at the first name of the
  // mapper called, each call returns the next name (lower-cased; valid while
  // the name stays registered) and null at the end, for good.
  virtual const char* KORVO_CALL NextMappedName() = 0;

 protected:
  ~IVfsFileMapper() = default;
};

}  // namespace korvo::vfs

#endif
