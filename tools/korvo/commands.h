// commands.h -- the korvo host's commands and what they share.
#ifndef KORVO_TOOLS_COMMANDS_H
#define KORVO_TOOLS_COMMANDS_H

#include <string>
#include <vector>

namespace korvo_tool {

// Options every command accepts before its own arguments.
struct GlobalOptions {
  std::string registry_path;  // --registry PATH: the ini that leads to the factory
};

struct Command {
  const char* name;
  const char* summary;
  const char* usage;  // full help text
  int (*run)(const GlobalOptions& options, const std::vector<std::string>& args);
};

// Exit statuses.
enum { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

int RunComponents(const GlobalOptions& options, const std::vector<std::string>& args);
int RunDemo(const GlobalOptions& options, const std::vector<std::string>& args);
int RunBase64(const GlobalOptions& options, const std::vector<std::string>& args);  // cmd_base64.cpp
int RunMd5(const GlobalOptions& options, const std::vector<std::string>& args);     // cmd_md5.cpp
int RunTea(const GlobalOptions& options, const std::vector<std::string>& args);     // cmd_cipher.cpp
int RunAes(const GlobalOptions& options, const std::vector<std::string>& args);     // cmd_cipher.cpp
int RunMetalib(const GlobalOptions& options, const std::vector<std::string>& args);  // cmd_metalib.cpp
int RunPack(const GlobalOptions& options, const std::vector<std::string>& args);     // cmd_pack.cpp
int RunVfs(const GlobalOptions& options, const std::vector<std::string>& args);      // cmd_vfs.cpp

// Prints "korvo: <message>" on standard error and returns the status.
int Fail(int status, const std::string& message);

}  // namespace korvo_tool

#endif
