// pack_session.h -- one pack opened through the pack file system (259) for a
// `korvo pack` command, each failure given with its cause.
#ifndef KORVO_TOOLS_PACK_SESSION_H
#define KORVO_TOOLS_PACK_SESSION_H

#include <stdint.h>

#include <string>
#include <vector>

#include "commands.h"
#include "korvo/host/factory_host.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/owned.h"

namespace korvo_tool {

class PackSession {
 public:
  ~PackSession();

  // Reaches the component and opens the pack in a kOpen* mode; false with
  // *error set: "<pack>: <cause>", or why the component was not reached.
  bool Open(const GlobalOptions& options, const std::string& pack, int32_t mode, std::string* error);
  // Stores and closes the pack; false with *cause set when storing fails.
  bool Close(std::string* cause);

  // Each false with *cause set ("not found", "is a directory", "disk full", ...).
  bool Write(const std::string& path, const std::string& bytes, std::string* cause);
  bool Read(const std::string& path, std::string* out, std::string* cause);
  bool CreateDirectory(const std::string& path, std::string* cause);
  bool RemoveFile(const std::string& path, std::string* cause);
  bool RemoveDirectory(const std::string& path, std::string* cause);

  // Every file's path in the order the recursive search reports them.
  std::vector<std::string> Files();

 private:
  // What the pack holds at path, named with or without a trailing separator:
  // korvo::vfs::kAttrFile, kAttrDirectory or kAttrAbsent.
  int32_t KindAt(const std::string& path);
  // Why a call that wanted a file or directory (kAttrFile, kAttrDirectory)
  // at path failed: nothing there, or the other kind, else the error code
  // the call left (fallback for none).
  std::string Explain(const std::string& path, int32_t wanted, int code, const std::string& fallback);
  korvo::vfs::Owned<korvo::vfs::IVfsBuffer> NewBuffer(const std::string& bytes);

  FactoryHost host_;
  korvo::vfs::Owned<korvo::vfs::IVfsFileSystem> fs_;  // given back after the pack closes, before the host
  korvo::vfs::VfsHandle pack_ = korvo::vfs::kInvalidHandle;
};

}  // namespace korvo_tool

#endif
