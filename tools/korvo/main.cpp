// main.cpp -- korvo, the host program: a client of the component library
// through the factory, with one command per job.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "commands.h"

namespace korvo_tool {
namespace {

// Commands are listed in help in this order. Main matches a command only by its exact name, and
// prints a command's usage text whenever --help or -h appears among its arguments.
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
    {"base64", "Base64 text of standard input, or the bytes of Base64 text",
     "usage: korvo [--registry PATH] base64 encode\n"
     "       korvo [--registry PATH] base64 decode\n"
     "\n"
     "encode writes standard input as one line of Base64 text (standard\n"
     "alphabet, \"=\" padding), nothing for an empty input. decode writes the\n"
     "bytes of the Base64 text on standard input, skipping every character\n"
     "outside the alphabet (line breaks, blanks, \"=\"). Both go through the\n"
     "Base64 component (7).\n",
     RunBase64},
    {"md5", "MD5 digest of files, as md5sum prints them",
     "usage: korvo [--registry PATH] md5 FILE...\n"
     "\n"
     "Prints \"<32 hex digits>  <file>\" for each file, through the digest\n"
     "component (65). A file that cannot be read gets a line on standard\n"
     "error and makes the exit status 1; the other files are still printed.\n",
     RunMd5},
    {"tea", "TEA-VX encipher or decipher standard input",
     "usage: korvo [--registry PATH] tea encrypt --key HEX32\n"
     "       korvo [--registry PATH] tea decrypt --key HEX32\n"
     "\n"
     "Enciphers or deciphers standard input to standard output in the TEA-VX\n"
     "framing of the session protocol, through the symmetric cipher component\n"
     "(64). The key is 16 bytes as 32 hexadecimal digits. Enciphering the same\n"
     "input twice gives different ciphertexts (random padding and salt). A\n"
     "ciphertext that does not decipher writes nothing and exits with 1.\n",
     RunTea},
    {"aes", "AES-framing encipher or decipher standard input",
     "usage: korvo aes encrypt --key HEX32\n"
     "       korvo aes decrypt --key HEX32\n"
     "\n"
     "Enciphers or deciphers standard input to standard output in the AES\n"
     "framing of the session protocol (AES-128-CBC, constant vector, \"mzk5r\"\n"
     "trailer). The key is 16 bytes as 32 hexadecimal digits. An empty input\n"
     "cannot be enciphered. A ciphertext that does not decipher writes\n"
     "nothing and exits with 1.\n",
     RunAes},
    {"metalib", "save, dump or hash a metalib image, or dump one meta",
     "usage: korvo metalib save FILE\n"
     "       korvo metalib dump [FILE]\n"
     "       korvo metalib hash [FILE]\n"
     "       korvo metalib meta [FILE] NAME\n"
     "\n"
     "save writes the built-in metalib \"tvxapi\" (the session packet formats)\n"
     "to FILE as a binary image. dump writes the text dump of the image in\n"
     "FILE, or of the built-in one without FILE: header, macros, macro\n"
     "groups, metas with their entries, and the indexes. hash prints the\n"
     "image's MD5 as 32 hexadecimal digits. meta writes the dump of the meta\n"
     "NAME alone. A FILE that is not a valid metalib image, or a NAME that\n"
     "no meta has, gives a message and exit status 1.\n",
     RunMetalib},
    {"pack", "create, edit, list, read and extract pack files",
     "usage: korvo pack create PACK DIR\n"
     "       korvo pack add PACK SRC PATH\n"
     "       korvo pack rm PACK PATH\n"
     "       korvo pack rmdir PACK PATH\n"
     "       korvo pack list PACK\n"
     "       korvo pack cat PACK PATH\n"
     "       korvo pack extract PACK DIR\n"
     "       korvo pack info PACK\n"
     "\n"
     "create writes a new PACK holding every file under DIR by its relative\n"
     "path, compressed. add stores the native file SRC as PATH in an existing\n"
     "PACK; rm deletes the file PATH, rmdir the directory PATH with all it\n"
     "holds. list prints each file as \"<path>TAB<decoded size>TAB<stored\n"
     "size>\", breadth first. cat writes a file's content to standard output;\n"
     "extract writes every file under DIR. info prints the unit size, free\n"
     "units, free head, data end, infoA, infoB, label and record count.\n"
     "Paths inside a pack use backslashes (slashes are taken as such).\n"
     "\n"
     "list and info read the pack's table and decode nothing. create refuses,\n"
     "before it writes anything, a DIR holding names a pack cannot hold or\n"
     "two names in one folder that differ only in case. list and extract go\n"
     "on past an entry they cannot read and end with status 1. A failure says\n"
     "\"pack <command>: <what>: <cause>\" (not found, not a pack, in use, disk\n"
     "full, out of memory, name refused, is a directory, ...) with status 1.\n",
     RunPack},
    {"vfs", "read, list, copy and move files through the file system manager",
     "usage: korvo vfs cat [--pack-first] --mount SRC[=PREFIX]... NAME\n"
     "       korvo vfs ls [--mount SRC[=PREFIX]...] ROOT [PATH] [-r]\n"
     "       korvo vfs cp SRCROOT SRCPATH DSTROOT DSTPATH\n"
     "       korvo vfs mv SRCROOT SRCPATH DSTROOT DSTPATH\n"
     "\n"
     "Everything goes through the file system manager (260). A SRC is a\n"
     "directory or a pack (a file ending in .vfs) mounted under PREFIX (none:\n"
     "the top of the name space); a SRC that exists as given is taken whole,\n"
     "else it is split at its last \"=\". cat mounts every SRC in order and\n"
     "writes the file NAME opens to standard output: a file under a mounted\n"
     "directory wins over a pack's of the same name, unless --pack-first.\n"
     "ls opens ROOT (a directory or a pack) for reading and prints the path of\n"
     "each file under PATH (default: the top), one per line; -r takes the\n"
     "subdirectories too, breadth first. cp copies the file SRCPATH of SRCROOT\n"
     "to DSTPATH of DSTROOT, mv moves it; a missing DSTROOT is created, a new\n"
     "pack when it ends in .vfs, else a directory, and a DSTPATH that is a\n"
     "directory or ends with a backslash receives the source's name. Paths in\n"
     "a root take backslashes or slashes. A NAME, ROOT or SRCPATH that is not\n"
     "there, or a SRC that cannot be mounted, exits with 1.\n",
     RunVfs},
};

// Main calls this on stdout when help was asked for, and on stderr when no command was given.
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
  // Names are padded to 12 columns so the summaries line up.
  for (const Command& c : kCommands) std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// The command being run, for a failure no command caught ("pack add: ").
// Kept whole beforehand: saying "out of memory" must not need memory.
char g_running[64] = "";

// The prefix is built while memory can still be had, so a later failure can print it without
// allocating. For example, "pack" with {"add","p.vfs"} gives "pack add: ". A first argument that
// is empty or starts with '-' is left out, and snprintf cuts the text to 63 characters plus NUL.
void NoteRunning(const std::string& name, const std::vector<std::string>& rest) {
  std::string text = name + (rest.empty() || rest[0].empty() || rest[0][0] == '-' ? "" : " " + rest[0]) + ": ";
  std::snprintf(g_running, sizeof g_running, "%s", text.c_str());
}

// What an exception that reached the top says, with no allocation.
void PrintEscaped(std::exception_ptr failure) {
  // This text is kept for a null pointer or for a thrown value that is not a std::exception.
  const char* cause = "unexpected failure";
  try {
    // The exception is rethrown only so its type can be told apart by the catch clauses below.
    if (failure) std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    cause = "out of memory";
  } catch (const std::exception& e) {
    cause = e.what();
  } catch (...) {
  }
  // The command prefix is empty when failure came before any command was noted, which gives, for
  // example, "korvo: out of memory".
  std::fprintf(stderr, "korvo: %s%s\n", g_running, cause);
}

// The last stop for an exception thrown where none may pass (a destructor,
// a noexcept function): a message and status 1, not an abort.
[[noreturn]] void OnTerminate() {
  // Inside a terminate handler this yields the exception in flight, if there is one; otherwise the
  // message is "unexpected failure".
  PrintEscaped(std::current_exception());
  // _Exit neither flushes stdio nor runs destructors, so every stream is flushed here first.
  std::fflush(nullptr);
  std::_Exit(kExitFailure);
}

// Global options are read only before the command name. The first argument that is not an option
// is taken as the command.
int Main(const std::vector<std::string>& args) {
  GlobalOptions options;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--registry") {
      // "--registry" given as the last argument has no path to take.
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
  // Without a command, the usage goes to stderr and the status is 2.
  if (i >= args.size()) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string& name = args[i];
  // The arguments after the command name are given to it. The cast gives the iterator arithmetic a
  // signed offset.
  std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    // Help wins wherever it stands. For example, "korvo pack add a b --help" prints the pack usage
    // and exits with 0, running nothing.
    for (const std::string& a : rest) {
      if (IsHelp(a)) {
        std::fputs(c.usage, stdout);
        return kExitOk;
      }
    }
    // This is noted just before the command runs, so an exception that escapes it is reported with
    // the command's prefix.
    NoteRunning(name, rest);
    return c.run(options, rest);
  }
  return Fail(kExitUsage, "unknown command '" + name + "' (see korvo --help)");
}

}  // namespace

// Because the status is returned, callers can write "return Fail(...)" in one step. Every message
// gets the "korvo: " prefix.
int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "korvo: %s\n", message.c_str());
  return status;
}

}  // namespace korvo_tool

// No exception leaves korvo: each ends as a message and status 1.
int main(int argc, char** argv) {
#ifdef _WIN32
  // The commands read and write bytes (ciphertexts, decoded files): no
  // line-end translation on the standard streams.
  _setmode(_fileno(stdin), _O_BINARY);
  // Binary mode is set on the standard streams before any command reads or writes a byte.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  // This is installed before Main, so an exception thrown from a destructor or a noexcept function
  // also ends with a message and status 1.
  std::set_terminate(korvo_tool::OnTerminate);
  try {
    // argv[0], the program's own name, is skipped.
    return korvo_tool::Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (...) {
    // Any exception that leaves Main is reported here with the noted command prefix.
    korvo_tool::PrintEscaped(std::current_exception());
    return korvo_tool::kExitFailure;
  }
}
