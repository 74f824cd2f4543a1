// module_logger_test.cpp -- level masks, line and record formats, cutting.
#include <cstdarg>
#include <regex>
#include <string>

#include "korvo/platform/process.h"
#include "korvo/runtime/module_logger.h"
#include "korvo_test/runtime_fixture.h"
#include "korvo_test/temp_dir.h"

namespace korvo_test {
namespace {

using korvo::ModuleLogger;

// Debug-line prefix: thread id, module number and level name, each in brackets.
std::string Prefix(const char* level, uint32_t module = 9001) {
  return "[T" + std::to_string(kp_thread_id()) + "][M" + std::to_string(module) + "][" + level + "]";
}

// Logs a run-time format text (tests only).
void LogText(ModuleLogger& log, korvo::LogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  log.Log(level, format, args);
  va_end(args);
}

// The masks are fetched from the factory once, in the constructor. Changing control_ later has no
// effect on this logger.
TEST_F(RuntimeTest, LoggerAsksTheFactoryForItsMasksOnce) {
  control_->debug_mask = 2;
  control_->file_mask = 0;
  ModuleLogger log(9001);
  EXPECT_EQ(control_->log_modules, std::vector<uint32_t>{9001});
  EXPECT_EQ(log.debug_mask(), 2u);
  control_->debug_mask = 7;  // later changes are not seen
  log.Trace("x");
  EXPECT_EQ(log.debug_mask(), 2u);
}

// With only kLogTrace in the mask, Trace gets through while Error and Verbose do not.
TEST_F(RuntimeTest, OnlyLevelsInTheDebugMaskReachTheDebugger) {
  control_->debug_mask = korvo::kLogTrace;
  ModuleLogger log(9001);
  log.Trace("trace %d", 5);
  log.Error("error %d", 6);
  log.Verbose("verbose");
  EXPECT_EQ(debug_.texts(), std::vector<std::string>{Prefix("Trace") + "trace 5\n"});
}

TEST_F(RuntimeTest, LevelNamesAndModuleNumber) {
  control_->debug_mask = 7;
  ModuleLogger log(3);
  log.Error("e");
  log.Trace("t");
  log.Verbose("v");
  EXPECT_EQ(debug_.texts(), (std::vector<std::string>{Prefix("Error", 3) + "e\n", Prefix("Trace", 3) + "t\n",
                                                      Prefix("Verbose", 3) + "v\n"}));
}

// Values are substituted once, so "%d%s[M1]" coming from an argument appears literally and adds no
// second prefix.
TEST_F(RuntimeTest, ValuesCannotDisturbThePrefix) {
  control_->debug_mask = 7;
  ModuleLogger log(9001);
  log.Error("name=%s", "%d%s[M1]");
  EXPECT_EQ(debug_.texts(), std::vector<std::string>{Prefix("Error") + "name=%d%s[M1]\n"});
}

// 2000 characters of text are cut so the whole line is 1023 characters long, and the prefix
// survives intact.
TEST_F(RuntimeTest, LongMessagesAreCutTo1023Characters) {
  control_->debug_mask = 7;
  ModuleLogger log(9001);
  std::string big(2000, 'm');
  log.Error("%s", big.c_str());
  ASSERT_EQ(debug_.texts().size(), 1u);
  std::string line = debug_.texts()[0];
  EXPECT_EQ(line.size(), 1023u);
  EXPECT_EQ(line.substr(0, Prefix("Error").size()), Prefix("Error"));
}

// The prefix plus the x's make 254 characters, so the 255th is the '%'. The line ends at the x's:
// the lone '%', the value, the tail and the newline are all dropped.
TEST_F(RuntimeTest, ALineFormatCutInsideAConversionDropsTheFragment) {
  control_->debug_mask = 7;
  ModuleLogger log(9001);
  // Make the cut at 255 characters fall right after the '%' of "%s".
  std::string prefix = Prefix("Error");
  std::string format = std::string(255 - prefix.size() - 1, 'x') + "%s tail";
  LogText(log, korvo::kLogError, format.c_str(), "VALUE");
  ASSERT_EQ(debug_.texts().size(), 1u);
  std::string line = debug_.texts()[0];
  EXPECT_EQ(line, prefix + std::string(255 - prefix.size() - 1, 'x'));
}

// Each record is a counter, a tab, hh:mm:ss, a tab, then process, thread, module and level in
// brackets before the text. Only Error passes the file mask, and the counters of the two records
// differ by 1.
TEST_F(RuntimeTest, FileRecordsCarryCounterTimeProcessAndTheLine) {
  TempDir dir;
  std::string path = dir / "korvo.log";
  kp_lock_t lock;
  kp_lock_init(&lock);
  korvo::SharedLogFile shared{&lock, kp_file_open_append(path.c_str())};
  ASSERT_NE(shared.file, KP_INVALID_FILE);
  control_->file_mask = korvo::kLogError;
  control_->shared_file = &shared;
  {
    ModuleLogger log(9001);
    log.Error("first %d", 1);
    log.Trace("not in the file");
    log.Error("second");
  }
  kp_file_close(shared.file);
  kp_lock_destroy(&lock);
  EXPECT_TRUE(debug_.texts().empty()) << "debug mask 0";

  std::string text = ReadFile(path);
  std::regex record("(\\d+)\\t\\d\\d:\\d\\d:\\d\\d\\t\\[P" + std::to_string(kp_process_id()) + "\\]\\[T" +
                    std::to_string(kp_thread_id()) + "\\]\\[M9001\\]\\[Error\\](first 1|second)\\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, record)) << text;
  int first_counter = std::stoi(m[1]);
  std::string rest = m.suffix();
  ASSERT_TRUE(std::regex_match(rest, m, record)) << text;
  EXPECT_EQ(std::stoi(m[1]), first_counter + 1);
}

TEST_F(RuntimeTest, FileRecordIsCutTo1023Characters) {
  TempDir dir;
  std::string path = dir / "korvo.log";
  korvo::SharedLogFile shared{nullptr, kp_file_open_append(path.c_str())};  // no lock: still written
  control_->file_mask = korvo::kLogError;
  control_->shared_file = &shared;
  {
    ModuleLogger log(9001);
    log.Error("%s", std::string(2000, 'z').c_str());
  }
  kp_file_close(shared.file);
  // The file holds exactly 1023 bytes, although the text was 2000 characters.
  EXPECT_EQ(ReadFile(path).size(), 1023u);
}

}  // namespace
}  // namespace korvo_test
