// main.cpp -- korvo, the host program: a client of the component library
// through the factory, with one command per job.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/korvo/commands.h"

namespace korvo_tool {
namespace {

const Command kCommands[] = {
    {"components", "list every component with its class name",
     "usage: korvo [--registry PATH] components\n"
     "\n"
     "Lists every component ID the component libraries register, in their\n"
     "order, with its class name. Each component is created and released\n"
     "through the factory on the way.\n",
     RunComponents},
    {"demo", "run the main job end to end",
     "usage: korvo [--registry PATH] demo\n"
     "\n"
     "Loads the factory, creates components through it and shows what the\n"
     "library does, including its debugger output.\n",
     RunDemo},
};

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: korvo [--registry PATH] COMMAND [ARGS...]\n"
               "       korvo COMMAND --help\n"
               "\n"
               "Options:\n"
               "  --registry PATH  configuration file (\"Korvo.ini\") leading to the factory\n"
               "                   library; default: Korvo.ini beside korvo, else VelFact.dll\n"
               "\n"
               "Commands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "korvo: %s\n", message.c_str());
  return status;
}

}  // namespace korvo_tool

int main(int argc, char** argv) {
  using namespace korvo_tool;
  std::vector<std::string> args(argv + 1, argv + argc);
  GlobalOptions options;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--registry") {
      if (i + 1 >= args.size()) return Fail(kExitUsage, "--registry needs a path");
      options.registry_path = args[++i];
    } else if (IsHelp(args[i])) {
      PrintUsage(stdout);
      return kExitOk;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return Fail(kExitUsage, "unknown option " + args[i] + " (see korvo --help)");
    } else {
      break;
    }
  }
  if (i >= args.size()) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string& name = args[i];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    for (const std::string& a : rest) {
      if (IsHelp(a)) {
        std::fputs(c.usage, stdout);
        return kExitOk;
      }
    }
    return c.run(options, rest);
  }
  return Fail(kExitUsage, "unknown command '" + name + "' (see korvo --help)");
}
