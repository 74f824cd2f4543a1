// pack_fdt.cpp -- the FDT in memory: records appended and removed with their tree links kept.
#include "korvo/pack/fdt.h"

#include "korvo/pack/pack_path.h"

namespace korvo::vfs {

std::string PackFdtRecord::Path() const {
  std::string path = name;
  // Prepends each ancestor's name and the separator, top level first. The walk ends because every
  // directory comes before its entries.
  for (const PackFdtRecord* up = parent; up; up = up->parent) path = up->name + kPackPathSeparator + path;
  return path;
}

PackFdtRecord* PackFdt::Append(PackFdtRecord* parent, const std::string& name, uint32_t kind) {
  if (name.size() > kPackMaxNameLength) return nullptr;
  if (parent && !parent->IsDirectory()) return nullptr;
  auto owned = std::make_unique<PackFdtRecord>();
  PackFdtRecord* record = owned.get();
  record->name = name;
  record->fixed.kind = kind;
  record->fixed.tailTag = kPackTailTag;
  record->parent = parent;
  // The last entry of the sibling list the record joins.
  PackFdtRecord* last = parent ? parent->child : first();
  while (last && last->next) last = last->next;
  // With no sibling and no parent the table is empty, and the record, pushed at index 0, becomes
  // first() with no link to set.
  if (last) {
    last->next = record;
    record->prev = last;
  } else if (parent) {
    parent->child = record;
  }
  records_.push_back(std::move(owned));
  return record;
}

bool PackFdt::Remove(PackFdtRecord* record) {
  const long index = IndexOf(record);
  // A directory with entries is refused so no record is left pointing at a dropped parent.
  if (index < 0 || record->child) return false;
  if (record->prev) {
    record->prev->next = record->next;
    if (record->next) record->next->prev = record->prev;
  } else {
    // At a list head the directory's child moves to the next entry; a top-level head has no parent
    // to update.
    if (record->parent) record->parent->child = record->next;
    if (record->next) record->next->prev = nullptr;
  }
  records_.erase(records_.begin() + index);
  return true;
}

// Linear search by address.
long PackFdt::IndexOf(const PackFdtRecord* record) const {
  for (size_t i = 0; i < records_.size(); ++i)
    if (records_[i].get() == record) return long(i);
  return -1;
}

}  // namespace korvo::vfs
