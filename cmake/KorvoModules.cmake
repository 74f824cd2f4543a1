# KorvoModules.cmake -- shared objects that stand for Windows DLLs.

# korvo_add_module(NAME SOURCES src... EXPORTS map LIBS lib...): a shared
# object that exports exactly the names its version script lists (everything
# else is hidden), resolves every symbol at link time, and finds the
# libraries beside it, as a DLL finds those in its own directory.
function(korvo_add_module name)
  cmake_parse_arguments(M "" "EXPORTS" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${M_SOURCES})
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  target_link_options(${name} PRIVATE -Wl,--version-script=${M_EXPORTS} -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${M_EXPORTS} BUILD_RPATH "$ORIGIN")
endfunction()
