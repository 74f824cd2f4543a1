// native_files.h -- native paths and whole-file and whole-tree operations of the local file system.
#ifndef KORVO_COMPONENTS_VFS_NATIVE_FILES_H
#define KORVO_COMPONENTS_VFS_NATIVE_FILES_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <string>

#include "korvo/vfs/buffer.h"

namespace korvo::vfs::localfs {

// Every backslash and slash turned into the host's separator.
std::string ToNative(std::string text);

// The full host path of a directory, trimmed as every path is, with one
// trailing separator; "" when there is none to form. Its case is kept.
std::string NativeDirectory(const char* text);

// Whether the path names an existing file (not a directory).
bool IsNativeFile(const std::string& path);

// The whole file in a new buffer the caller destroys; null when it cannot
// be opened, sized, held or read in full. Nothing is reported.
IVfsBuffer* ReadNativeFile(const std::string& path);

// Writes exactly size bytes as the file (created, or cut to them when it
// held more); false when the file cannot be opened or not every byte was
// written.
bool WriteNativeFile(const std::string& path, const uint8_t* data, uint32_t size);

// Makes every missing directory along the path up to its last separator.
// True when they all exist afterwards.
bool CreateNativeDirectoriesAlong(const std::string& path);

// Removes everything below the directory (a host path ending in a
// separator), then, unless keep_top, the directory itself. Links met are
// removed as links, never followed. Stops with false at the first entry
// that cannot be removed.
bool RemoveNativeTree(const std::string& directory, bool keep_top);

// Whether the name is "." or "..", the entries a search reports for the
// directory itself and its parent.
bool IsSelfOrParent(const char* name);

}  // namespace korvo::vfs::localfs

#endif
