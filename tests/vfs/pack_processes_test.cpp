// pack_processes_test.cpp -- packs written by real `korvo` processes: killed writers, two writers at once, a disk that fills up.
#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "korvo_test/temp_dir.h"
#include "pack_content.h"

namespace {

using korvo_test::PackContent;
using korvo_test::ReadPack;

#ifdef _WIN32
using Process = HANDLE;
const Process kNoProcess = nullptr;
// What a killed writer exits with, as a shell reports SIGKILL.
const int kKilledStatus = 128 + 9;

// Starts korvo with the arguments; its output goes nowhere.
Process StartKorvo(const std::vector<std::string>& args) {
  std::string command = "\"" + std::filesystem::absolute(KORVO_BIN).string() + "\"";
  for (const std::string& a : args) command += " \"" + a + "\"";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nowhere = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = startup.hStdError = nowhere;
  PROCESS_INFORMATION started = {};
  const BOOL ok = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started);
  CloseHandle(nowhere);
  if (!ok) return kNoProcess;
  CloseHandle(started.hThread);
  return started.hProcess;
}

// The exit status (kKilledStatus for a killed one).
int Wait(Process process) {
  if (process == kNoProcess) return -1;
  DWORD status = 0;
  WaitForSingleObject(process, INFINITE);
  const BOOL ok = GetExitCodeProcess(process, &status);
  CloseHandle(process);
  return ok ? static_cast<int>(status) : -1;
}

void Kill(Process process) { TerminateProcess(process, kKilledStatus); }
#else
using Process = pid_t;
const Process kNoProcess = -1;
const int kKilledStatus = 128 + SIGKILL;

// Starts korvo with the arguments; its output goes nowhere.
pid_t StartKorvo(const std::vector<std::string>& args) {
  std::vector<std::string> all = {KORVO_BIN};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : kNoProcess;
}

// The exit status, or 128 + the signal that ended it.
int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Kill(pid_t pid) { kill(pid, SIGKILL); }
#endif

int RunKorvo(const std::vector<std::string>& args) { return Wait(StartKorvo(args)); }

std::string Bytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& c : s) c = char(random());
  return s;
}

// A writer killed at any instant leaves a pack that opens with the
// content before its change or after it.
TEST(PackProcessesTest, AKilledWriterLeavesTheOldPackOrTheNew) {
  korvo_test::TempDir dir;
  const std::string pack = dir / "p.vfs";
  const std::string base = dir.Write("base.txt", Bytes(20000, 1));
  const std::string big = dir.Write("big.bin", Bytes(3 << 20, 2));
  ASSERT_EQ(RunKorvo({"pack", "create", pack, dir / "none"}), 1) << "a missing folder";
  std::filesystem::create_directories(dir / "start");
  dir.Write("start/one.txt", Bytes(5000, 3));
  ASSERT_EQ(RunKorvo({"pack", "create", pack, dir / "start"}), 0);
  ASSERT_EQ(RunKorvo({"pack", "add", pack, base, "two.txt"}), 0);
  const PackContent before = ReadPack(pack);
  std::mt19937 random(7);
  int killed = 0;
  for (int round = 0; round < 12; ++round) {
    const std::string copy = dir / ("p" + std::to_string(round) + ".vfs");
    std::filesystem::copy_file(pack, copy);
    const Process writer = StartKorvo({"pack", "add", copy, big, "big.bin"});
    ASSERT_NE(writer, kNoProcess);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    Kill(writer);
    const int status = Wait(writer);
    killed += status == kKilledStatus;
    const PackContent found = ReadPack(copy);
    EXPECT_FALSE(std::filesystem::exists(copy + "-journal")) << "rolled back by the reader";
    PackContent after = before;
    if (found.count("big.bin")) after["big.bin"] = found.at("big.bin");
    EXPECT_TRUE(found == before || (found == after && found.at("big.bin").rfind("3145728#", 0) == 0))
        << "round " << round << " (status " << status << "): " << found.begin()->first;
  }
  // Not a check on the machine's speed: the rounds that finished first
  // still had to leave the new pack.
  SUCCEED() << killed << " of 12 writers killed part way";
}

// Two writers of one pack at once: one at a time is let in, the other is
// refused (status 1) rather than merged; every add reported as made is
// in the pack with its own bytes.
TEST(PackProcessesTest, TwoWritersAtOnceNeverLoseOrMixAFile) {
  korvo_test::TempDir dir;
  std::filesystem::create_directories(dir / "start");
  dir.Write("start/zero.txt", "zero");
  const std::string first = dir.Write("first.bin", Bytes(1 << 20, 11));
  const std::string second = dir.Write("second.bin", Bytes(1 << 20, 12));

  // What each add stores, added alone.
  const std::string reference = dir / "reference.vfs";
  ASSERT_EQ(RunKorvo({"pack", "create", reference, dir / "start"}), 0);
  ASSERT_EQ(RunKorvo({"pack", "add", reference, first, "a.bin"}), 0);
  ASSERT_EQ(RunKorvo({"pack", "add", reference, second, "b.bin"}), 0);
  const PackContent alone = ReadPack(reference);
  int refused = 0;
  for (int round = 0; round < 10; ++round) {
    const std::string pack = dir / ("p" + std::to_string(round) + ".vfs");
    ASSERT_EQ(RunKorvo({"pack", "create", pack, dir / "start"}), 0);
    const Process a = StartKorvo({"pack", "add", pack, first, "a.bin"});
    const Process b = StartKorvo({"pack", "add", pack, second, "b.bin"});
    const int status_a = Wait(a), status_b = Wait(b);
    ASSERT_TRUE(status_a == 0 || status_a == 1) << status_a;
    ASSERT_TRUE(status_b == 0 || status_b == 1) << status_b;
    refused += (status_a == 1) + (status_b == 1);
    const PackContent found = ReadPack(pack);
    ASSERT_EQ(found.count("<unreadable>"), 0u) << "round " << round;
    EXPECT_EQ(found.count("zero.txt"), 1u);
    // Each file that made it is whole and its own: stored as it is when
    // added alone.
    for (const auto& [name, status] : {std::make_pair("a.bin", status_a), std::make_pair("b.bin", status_b)}) {
      if (status != 0) {
        EXPECT_EQ(found.count(name), 0u) << "refused, yet in the pack";
        continue;
      }
      ASSERT_EQ(found.count(name), 1u) << "round " << round << ": reported as added, but lost";
      EXPECT_EQ(found.at(name), alone.at(name)) << "another file's bytes under " << name;
    }
  }
  SUCCEED() << refused << " adds refused as in use";
}

// On a real file system that fills up: every add that fails leaves the
// pack as the last add that worked left it. Needs the right to mount a
// small in-memory file system; skipped without it.
TEST(PackProcessesTest, ADiskThatFillsUpLeavesTheLastWholePack) {
#ifdef _WIN32
  GTEST_SKIP() << "no small file system to mount on Windows";
#else
  korvo_test::TempDir dir;
  const std::string mount_point = dir / "small";
  std::filesystem::create_directories(mount_point);
  if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=400k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{mount_point};
  std::filesystem::create_directories(dir / "start");
  dir.Write("start/first.txt", Bytes(1000, 21));
  const std::string pack = mount_point + "/p.vfs";
  ASSERT_EQ(RunKorvo({"pack", "create", pack, dir / "start"}), 0);
  PackContent last = ReadPack(pack);
  int failures = 0;
  for (int i = 0; i < 40 && failures < 3; ++i) {
    const std::string file = dir.Write("f" + std::to_string(i), Bytes(30000 + 1000 * i, 100 + i));
    const int status = RunKorvo({"pack", "add", pack, file, "f" + std::to_string(i) + ".bin"});
    const PackContent found = ReadPack(pack);
    ASSERT_EQ(found.count("<unreadable>"), 0u) << "add " << i;
    if (status == 0) {
      EXPECT_EQ(found.size(), last.size() + 1) << "add " << i;
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(found, last) << "a failed add changed the pack";
      ++failures;
    }
    last = found;
  }
  EXPECT_GT(failures, 0) << "the disk never filled up";
#endif
}

}  // namespace
