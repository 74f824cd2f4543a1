// pack_path.h -- pack paths: entry names joined by backslashes, from the top of the pack.
#ifndef KORVO_PACK_PACK_PATH_H
#define KORVO_PACK_PACK_PATH_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvo::vfs {

// What joins the names of a pack path, whatever the host's own separator.
constexpr char kPackPathSeparator = '\\';

// The names along path, split at every separator: n separators give n + 1
// names, so an empty path, a separator at either end or two in a row give
// empty names ("") where they stand.
std::vector<std::string> SplitPackPath(const std::string& path);

// A GBK lead byte: it and the byte after it form one character.
inline bool IsPackLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Longest pack path, in bytes, as every path of the system is bounded.
constexpr size_t kPackMaxPathLength = 259;

// What keeps a name from becoming a new pack entry. Packs are extracted
// onto Windows as well as here, and names are stored in full or not at
// all, so a new name must be one both can hold as it is.
enum class PackNameProblem {
  kNone,
  kEmpty,              // nothing to name
  kDotName,            // "." or "..": the directory itself or its parent
  kControlCharacter,   // a byte below 0x20, or 0x7F
  kDriveOrStream,      // a ':' ("c:", "a:b.txt")
  kReservedCharacter,  // one of < > " | ? * or '/'
  kPathTooLong,        // the whole path over kPackMaxPathLength bytes
  kNameTooLong,        // one name over the record's name field
};

// A short lower-case cause for a problem, as messages print it.
const char* PackNameProblemText(PackNameProblem problem);

// Whether one name (no separators) may become an entry. Names are GBK byte
// strings: a lead byte (0x81-0xFE) and a trail byte (0x40-0x7E, 0x80-0xFE)
// form one character, so a '|' trail byte is part of it; any other byte
// after a lead byte is taken on its own.
PackNameProblem CheckPackEntryName(std::string_view name);

// Whether a path may create entries: its length, then each name between
// separators. Leading separators and separators in a row are one
// separator, and a trailing one marks a directory, as the path walk reads
// them, so they make no empty names; a path with no name at all is kEmpty.
// Every 0x5C byte separates, even after a lead byte, as SplitPackPath and
// the walk split.
PackNameProblem CheckPackEntryPath(std::string_view path);

// A relative native path in generic form (names joined by '/') as a pack
// path: each '/' becomes the pack's separator.
std::string PackPathFromGeneric(std::string generic);

}  // namespace korvo::vfs

#endif
