// file_mapper.h -- CVfsFileMapper (component 263) and the creation function the VFS uses.
#ifndef KORVO_COMPONENTS_VFS_FILE_MAPPER_H
#define KORVO_COMPONENTS_VFS_FILE_MAPPER_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <mutex>
#include <vector>

#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/file_mapper.h"
#include "korvo/runtime/component_base.h"

namespace korvo::vfs {

// The mapper's index: lower-cased names to (owner, value). A mounted pack
// puts tens of thousands of names here, so each costs its text plus about
// 16 bytes of entry and 4 to 11 of hash slot: the entries and the names
// (NUL-terminated) sit in chunks that never move while registered, and an
// open-addressing table of entry numbers finds them. Not locked: the
// mapper is.
class MappedNameTable {
 public:
  struct Entry {
    uint32_t name;  // position of the name in the name chunks
    VfsHandle owner;
    VfsValue value;
  };

  // The entry of folded name (length bytes, NUL-terminated), or null; valid
  // until the next change.
  Entry* Find(const char* name, size_t length);
  // Registers folded name, replacing the owner and value of an entry that
  // is there (its name stays where it is). Throws std::bad_alloc having
  // registered and changed nothing.
  void Set(const char* name, size_t length, VfsHandle owner, VfsValue value);
  // Drops every entry and frees every name.
  void Clear();

  // The first name above after in byte order (the first name when after is
  // null), or null. The order is built on first use after the names change
  // and kept until they change again; throws std::bad_alloc when it cannot be.
  const char* NameAfter(const char* after);

 private:
  static constexpr size_t kNameChunk = 32 * 1024;  // holds many of the longest names
  static constexpr size_t kEntryChunk = 1024;

  const char* NameAt(uint32_t position) const { return names_[position / kNameChunk].get() + position % kNameChunk; }
  Entry& EntryAt(size_t index) { return entries_[index / kEntryChunk][index % kEntryChunk]; }
  // The slot of name, or the free slot where it goes.
  size_t SlotOf(const char* name, uint32_t hash);
  void Grow();
  uint32_t KeepName(const char* name, size_t length);

  std::vector<uint32_t> slots_;  // entry number + 1, 0 when free; power-of-two size, or empty
  std::vector<std::unique_ptr<Entry[]>> entries_;
  size_t count_ = 0;
  std::vector<std::unique_ptr<char[]>> names_;
  uint64_t names_end_ = 0;          // position after the last name kept
  std::vector<const char*> order_;  // every name sorted; empty until a listing asks
};

class CVfsFileMapper final : public TComponentBase<CVfsFileMapper, IVfsFileMapper, IVfsFileMapper::kComponentId> {
 public:
  int32_t KORVO_CALL AddMapping(const char* name, VfsHandle owner, VfsValue value) override;
  VfsHandle KORVO_CALL FindMapping(const char* name, VfsValue* value) override;
  void KORVO_CALL Clear() override;
  void KORVO_CALL Destroy() override;
  const char* KORVO_CALL NextMappedName() override;
  void KORVO_CALL ComponentFinalize() override;

 private:
  std::recursive_mutex lock_;  // Destroy holds it while finalization clears
  MappedNameTable names_;
};

// A file mapper through the factory, owned by the caller (Destroy).
// Reports "create filemapper interface fail!" to sink when none comes back;
// a non-null sink becomes the unit's sink.
IVfsFileMapper* CreateFileMapper(IVfsErrorSink* sink);

}  // namespace korvo::vfs

#endif
