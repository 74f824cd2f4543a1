// platform_test.cpp -- modules, debugger output, paths, files and identity.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "korvo/platform.h"
#include "korvo_test/debug_capture.h"
#include "korvo_test/temp_dir.h"

namespace korvo_test {
namespace {

// The process environment, changed while the test runs.
void SetEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
  // On Windows a null value is passed as the empty string, which removes the variable; elsewhere
  // null unsets it.
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

TEST(Path, AbsoluteWhenStartingWithASeparatorOrHavingADrive) {
  EXPECT_TRUE(kp_path_is_absolute("/a"));
  EXPECT_TRUE(kp_path_is_absolute("\\a"));
  EXPECT_TRUE(kp_path_is_absolute("C:\\a"));
  EXPECT_FALSE(kp_path_is_absolute("a\\b"));
  // An empty string and nullptr both count as relative rather than as an error.
  EXPECT_FALSE(kp_path_is_absolute(""));
  EXPECT_FALSE(kp_path_is_absolute(nullptr));
}

TEST(Path, ToNativeConvertsSeparatorsAndRefusesWhatDoesNotFit) {
  char out[16];
  // Both separator kinds become KP_PATH_SEP, and the return value is the length without the
  // terminator, 5 here.
  EXPECT_EQ(kp_path_to_native("a\\b/c", out, sizeof out), 5u);
  std::string expected = std::string("a") + KP_PATH_SEP + "b" + KP_PATH_SEP + "c";
  EXPECT_EQ(std::string(out), expected);
  // "abc" needs four bytes with its terminator. The three-byte buffer is refused with 0 and left
  // holding an empty string, not a cut one.
  char small[3] = {'x', 'x', 'x'};
  EXPECT_EQ(kp_path_to_native("abc", small, sizeof small), 0u);
  EXPECT_EQ(small[0], '\0');
}

TEST(Module, DllNamesMapToHostLibrariesBesideThePath) {
#if defined(_WIN32)
  const std::string host_file = "bin/StandIn.dll";  // the module name is the file's own
#else
  const std::string host_file = "bin/libStandIn.so";
#endif
  TempDir dir;
  // A copy of the platform library under a Windows-style module name.
  kp_module_t platform = kp_module_of_address(reinterpret_cast<const void*>(&kp_module_load));
  char file[4096];
  ASSERT_GT(kp_module_file_name(platform, file, sizeof file), 0u);
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::copy_file(file, dir / host_file);

  // The load names the copy by a Windows path with backslashes and a .dll name. On other hosts
  // this must reach the lib-prefixed .so beside it, as the file-name check below shows.
  std::string windows_name = dir.path() + "\\bin\\StandIn.dll";
  EXPECT_EQ(kp_module_find_loaded(windows_name.c_str()), nullptr);
  kp_module_t m = kp_module_load(windows_name.c_str());
  ASSERT_NE(m, nullptr) << kp_module_last_error();
  EXPECT_NE(kp_module_symbol(m, "kp_module_load"), nullptr);
  EXPECT_EQ(kp_module_symbol(m, "no_such_symbol"), nullptr);
  // Once the module is loaded, its bare module name finds the same handle.
  EXPECT_EQ(kp_module_find_loaded("StandIn.dll"), m) << "found by module name once loaded";
  char loaded[4096];
  ASSERT_GT(kp_module_file_name(m, loaded, sizeof loaded), 0u);
  EXPECT_EQ(std::filesystem::path(loaded), std::filesystem::path(dir / host_file));
  kp_module_unload(m);
}

TEST(Module, MissingModulesFailWithAReason) {
  // A missing module fails with a non-empty reason from kp_module_last_error, and empty and null
  // names fail too.
  EXPECT_EQ(kp_module_load("NoSuchModule.dll"), nullptr);
  EXPECT_NE(std::string(kp_module_last_error()), "");
  EXPECT_EQ(kp_module_load(""), nullptr);
  EXPECT_EQ(kp_module_load(nullptr), nullptr);
  EXPECT_EQ(kp_module_find_loaded("NoSuchModule.dll"), nullptr);
}

TEST(Module, BareNamesAreFoundInTheLibraryDirectory) {
  // The platform library's directory is where the build keeps every library.
  kp_module_t m = kp_module_load("korvo_platform.dll");
  ASSERT_NE(m, nullptr) << kp_module_last_error();
  // The bare name resolves to the platform library already in the process, so the load gives the
  // same handle as kp_module_of_address.
  EXPECT_EQ(m, kp_module_of_address(reinterpret_cast<const void*>(&kp_module_load)));
  kp_module_unload(m);
}

TEST(Module, EntryHooksRunOnLoadAndUnload) {
  DebugCapture capture;
  // EntryProbe's attach hook prints "attach" only when it is handed its own handle, so this output
  // also proves the handle passed in.
  kp_module_t m = kp_module_load("EntryProbe.dll");
  ASSERT_NE(m, nullptr) << kp_module_last_error();
  EXPECT_EQ(capture.joined(), "attach\n");
  // A second load returns the same handle without running attach again. Detach runs only when the
  // last of the two references is released.
  kp_module_t again = kp_module_load("EntryProbe.dll");
  EXPECT_EQ(again, m);
  kp_module_unload(again);
  EXPECT_EQ(capture.joined(), "attach\n") << "one reference is still held";
  kp_module_unload(m);
  EXPECT_EQ(capture.joined(), "attach\ndetach\n");
  EXPECT_EQ(kp_module_find_loaded("EntryProbe.dll"), nullptr);
}

TEST(Process, IdentityAndExecutable) {
  EXPECT_GT(kp_process_id(), 0u);
  uint32_t main_thread = kp_thread_id();
  uint32_t other = 0;
  // The id is read on a thread that is joined before the comparison, so other is written before it
  // is read.
  std::thread([&] { other = kp_thread_id(); }).join();
  EXPECT_NE(other, main_thread);
  char exe[4096];
  ASSERT_GT(kp_executable_path(exe, sizeof exe), 0u);
  EXPECT_NE(std::string(exe).find("platform_test"), std::string::npos);
  char tiny[4];
  // Four bytes cannot hold the executable path, so the call returns 0 rather than a cut path.
  EXPECT_EQ(kp_executable_path(tiny, sizeof tiny), 0u);
}

TEST(Time, LocalTimeIsSane) {
  kp_local_time_t t;
  kp_get_local_time(&t);
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute < 60 && t.second < 61);
  // The difference is taken unsigned, so it stays small even if the counter wraps: a at 0xFFFFFFFF
  // and b at 2 give 3.
  uint32_t a = kp_tick_count();
  uint32_t b = kp_tick_count();
  EXPECT_LE(b - a, 1000u);
}

TEST(File, AppendWritesAtTheEndAndAttributesTellDirectories) {
  TempDir dir;
  std::string path = dir.Write("log.txt", "start\n");
  kp_file_t f = kp_file_open_append(path.c_str());
  ASSERT_NE(f, KP_INVALID_FILE);
  EXPECT_EQ(kp_file_seek_end(f), 0);
  // The handle from kp_file_open_append writes after the existing "start\n" line.
  EXPECT_EQ(kp_file_write(f, "end\n", 4), 1);
  kp_file_close(f);
  EXPECT_EQ(ReadFile(path), "start\nend\n");
  EXPECT_EQ(kp_file_attributes(path.c_str()), KP_FILE_ATTR_NORMAL);
  EXPECT_EQ(kp_file_attributes(dir.path().c_str()), KP_FILE_ATTR_DIRECTORY);
  EXPECT_EQ(kp_file_attributes((dir / "none").c_str()), KP_FILE_ATTR_INVALID);
  EXPECT_TRUE(kp_file_exists(path.c_str()));
  EXPECT_FALSE(kp_file_exists((dir / "none").c_str()));
  // Appending into a directory that does not exist fails, because the directories are not created.
  EXPECT_EQ(kp_file_open_append((dir / "no/such/dir/x").c_str()), KP_INVALID_FILE);
}

TEST(Lock, IsRecursive) {
  kp_lock_t lock;
  kp_lock_init(&lock);
  kp_lock_enter(&lock);
  // The owning thread enters a second time and succeeds, while another thread's try fails with 0.
  // The two leaves match the two enters before destroy.
  EXPECT_EQ(kp_lock_try_enter(&lock), 1);
  int taken_elsewhere = -1;
  std::thread([&] { taken_elsewhere = kp_lock_try_enter(&lock); }).join();
  EXPECT_EQ(taken_elsewhere, 0);
  kp_lock_leave(&lock);
  kp_lock_leave(&lock);
  kp_lock_destroy(&lock);
}

TEST(DebugOutput, AnInstalledSinkGetsEveryTextAsItIs) {
  DebugCapture capture;
  kp_debug_output("one\n");
  kp_debug_output("two, no line break");
  // Null text is dropped, so the sink sees two texts, each exactly as given.
  kp_debug_output(nullptr);
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{"one\n", "two, no line break"}));
}

TEST(DebugOutput, TheEnvironmentChoosesWhereTextGoesWithoutASink) {
  TempDir dir;
  std::string file = dir / "debug.txt";
  // With no sink installed, the variable names a file that takes each text in turn, and once it is
  // unset, text is dropped. The value "stderr" sends text to standard error. The variable is unset
  // at the end so later tests see no redirection.
  SetEnvironment("KORVO_DEBUG_OUTPUT", file.c_str());
  kp_debug_output("first\n");
  kp_debug_output("second\n");
  SetEnvironment("KORVO_DEBUG_OUTPUT", nullptr);
  kp_debug_output("dropped\n");
  EXPECT_EQ(ReadFile(file), "first\nsecond\n");

  SetEnvironment("KORVO_DEBUG_OUTPUT", "stderr");
  testing::internal::CaptureStderr();
  kp_debug_output("to stderr\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
  SetEnvironment("KORVO_DEBUG_OUTPUT", nullptr);
}

}  // namespace
}  // namespace korvo_test
