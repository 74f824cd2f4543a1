// pack_path.cpp -- pack paths split into names and made from generic native paths.
#include "korvo/pack/pack_path.h"

#include <algorithm>

#include "korvo/pack/format.h"

namespace korvo::vfs {

namespace {

// A byte that may follow a lead byte as a second byte: 0x40 to 0xFE, except 0x7F.
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

}  // namespace

// A value outside the enum falls through the switch to "refused".
const char* PackNameProblemText(PackNameProblem problem) {
  switch (problem) {
    case PackNameProblem::kNone: return "acceptable";
    case PackNameProblem::kEmpty: return "empty name";
    case PackNameProblem::kDotName: return "dot name";
    case PackNameProblem::kControlCharacter: return "control character";
    case PackNameProblem::kDriveOrStream: return "drive or stream";
    case PackNameProblem::kReservedCharacter: return "reserved character";
    case PackNameProblem::kPathTooLong: return "path too long";
    case PackNameProblem::kNameTooLong: return "name too long";
  }
  return "refused";
}

PackNameProblem CheckPackEntryName(std::string_view name) {
  if (name.empty()) return PackNameProblem::kEmpty;
  // The length is counted in bytes and checked before any character rule.
  if (name.size() > kPackMaxNameLength) return PackNameProblem::kNameTooLong;
  if (name == "." || name == "..") return PackNameProblem::kDotName;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A lead byte followed by a trail byte is skipped as one character. A trail byte equal to '|'
    // (0x7C) is therefore not refused. A lone lead byte at the end is checked as a plain byte.
    if (IsPackLeadByte(c) && i + 1 < name.size() && IsTrailByte(static_cast<unsigned char>(name[i + 1]))) {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return PackNameProblem::kControlCharacter;
    if (c == ':') return PackNameProblem::kDriveOrStream;
    if (std::string_view("<>\"|?*/").find(static_cast<char>(c)) != std::string_view::npos)
      return PackNameProblem::kReservedCharacter;
  }
  return PackNameProblem::kNone;
}

PackNameProblem CheckPackEntryPath(std::string_view path) {
  // The whole path's length is checked first, so an overlong path reports kPathTooLong even when a
  // name in it is also bad.
  if (path.size() > kPackMaxPathLength) return PackNameProblem::kPathTooLong;
  bool named = false;
  // Empty pieces from leading, trailing or doubled separators are skipped, not refused. A path
  // made only of separators is kEmpty.
  for (size_t start = 0; start < path.size();) {
    const size_t end = std::min(path.find(kPackPathSeparator, start), path.size());
    if (end > start) {
      const PackNameProblem problem = CheckPackEntryName(path.substr(start, end - start));
      if (problem != PackNameProblem::kNone) return problem;
      named = true;
    }
    start = end + 1;
  }
  return named ? PackNameProblem::kNone : PackNameProblem::kEmpty;
}

// Unlike CheckPackEntryPath, empty names are kept. With the separator written S, "aSSb" gives "a",
// "", "b", and an empty path gives one empty name.
std::vector<std::string> SplitPackPath(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(kPackPathSeparator, start);
    names.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return names;
    start = end + 1;
  }
}

std::string PackPathFromGeneric(std::string generic) {
  // Only '/' is changed; every other character stays as it is.
  std::replace(generic.begin(), generic.end(), '/', kPackPathSeparator);
  return generic;
}

}  // namespace korvo::vfs
