// vfs_fixture.h -- VFS support components created through the library in a test process, error lines captured.
#ifndef KORVO_TESTS_VFS_VFS_FIXTURE_H
#define KORVO_TESTS_VFS_VFS_FIXTURE_H

#include <gtest/gtest.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "vfs_error.h"
#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/owned.h"
#include "korvo_test/runtime_fixture.h"

namespace korvo_test {

// Keeps every line the components report, formatted, and the format each
// came with.
class CaptureSink final : public korvo::vfs::IVfsErrorSink {
 public:
  void Report(const char* format, ...) override {
    formats.push_back(format);
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    lines.push_back(line);
  }
  std::vector<std::string> lines;
  std::vector<std::string> formats;  // one per line
};

// The line a unit reports for message; the source line is not compared.
inline std::string Shape(const std::string& line) {
  auto open = line.find('(');
  auto close = line.find(") : error ");
  if (open == std::string::npos || close == std::string::npos) return line;
  return line.substr(0, open) + "(#)" + line.substr(close + 1);
}
inline std::string ErrorShape(const std::string& source, const std::string& message) {
  return "components/vfs/" + source + "(#) : error " + message + "\n";
}
inline std::vector<std::string> Shapes(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(Shape(line));
  return out;
}

// The name of a table row's test: the row's label, every character but a
// letter or digit made '_'.
struct RowLabel {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    std::string label = info.param.label;
    for (char& c : label)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return label;
  }
};

class VfsTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    for (int unit = 0; unit < static_cast<int>(korvo::vfs::VfsUnit::kCount); ++unit)
      korvo::vfs::SetVfsErrorSink(static_cast<korvo::vfs::VfsUnit>(unit), &sink_);
  }
  void TearDown() override {
    for (int unit = 0; unit < static_cast<int>(korvo::vfs::VfsUnit::kCount); ++unit)
      korvo::vfs::SetVfsErrorSink(static_cast<korvo::vfs::VfsUnit>(unit), nullptr);
    RuntimeTest::TearDown();
  }

  // A new component through the library, as the factory would route it,
  // given back with its Destroy when the holder goes.
  template <class Interface>
  korvo::vfs::Owned<Interface> Make() {
    return korvo::vfs::Owned<Interface>(
        static_cast<Interface*>(Create(static_cast<int32_t>(Interface::kComponentId))));
  }

  std::vector<std::string> Reported() const { return Shapes(sink_.lines); }
  // Whether some reported line holds the text.
  bool ReportedContains(const std::string& text) const {
    for (const auto& line : sink_.lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  CaptureSink sink_;
};

}  // namespace korvo_test

#endif
