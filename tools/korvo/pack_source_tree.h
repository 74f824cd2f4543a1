// pack_source_tree.h -- the native tree `korvo pack create` stores, checked
// whole before the pack is touched.
#ifndef KORVO_TOOLS_PACK_SOURCE_TREE_H
#define KORVO_TOOLS_PACK_SOURCE_TREE_H

#include <filesystem>
#include <string>
#include <vector>

namespace korvo_tool {

// One directory or regular file under the tree's top.
struct PackSourceEntry {
  std::filesystem::path native;
  std::string pack_path;  // relative, names joined by backslashes
  bool directory = false;
};

// Every directory and regular file under top, in path order (a directory
// before what it holds); other kinds of file are left out. Each problem
// that would keep the tree from being stored as it is gives one line in
// *problems ("<file>: <cause>"): a file that cannot be opened for reading,
// a name the pack cannot hold, and two names in one folder that are equal
// without regard to case, which a pack would keep as one entry.
std::vector<PackSourceEntry> ScanPackSource(const std::filesystem::path& top, std::vector<std::string>* problems);

}  // namespace korvo_tool

#endif
