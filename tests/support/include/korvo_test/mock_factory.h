// mock_factory.h -- a stand-in "VelFact" for unit tests: its ComponentFactory
// records every call and routes creation through a function the test sets.
#ifndef KORVO_TESTS_MOCK_FACTORY_H
#define KORVO_TESTS_MOCK_FACTORY_H

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "korvo/factory.h"

namespace korvo_test {

struct MockFactoryControl {
  // Serves CreateComponentById for IDs other than 361 (null when unset).
  std::function<korvo::IComponent*(uint32_t id, const char* registry_path)> create;
  // What RegisterLogModule hands out.
  uint32_t debug_mask = 0;
  uint32_t file_mask = 0;
  korvo::SharedLogFile* shared_file = nullptr;
  // Root path the registry (991) answers; empty: OpenKey fails.
  std::string root_path;
  // When set, CreateComponent(361, 0) returns null.
  bool refuse_factory = false;

  // Records.
  std::vector<std::pair<uint32_t, std::string>> requests;  // CreateComponentById
  std::vector<uint32_t> log_modules;
  std::vector<kp_module_t> released_libraries;
  std::vector<std::pair<uint32_t, korvo::IComponent*>> singletons;
  std::set<korvo::IComponent*> owned;  // OwnsComponent answers 1 for these

  void Reset() { *this = MockFactoryControl(); }
};

// The module path of the mock factory library, for kp_module_load.
#ifndef KORVO_MOCK_FACTORY_PATH
#error "KORVO_MOCK_FACTORY_PATH must be defined by the build"
#endif

typedef MockFactoryControl* (*MockFactoryControlFn)();

}  // namespace korvo_test

#endif
