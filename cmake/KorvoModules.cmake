# KorvoModules.cmake -- shared objects that stand for Windows DLLs, and the
# DLLs themselves in the Windows build.

# korvo_add_module(NAME SOURCES src... EXPORTS map DEF def LIBS lib...): a
# module that exports exactly the names its export list gives and resolves
# every symbol at link time.
#  - Linux: a shared object with the version script EXPORTS (everything else
#    hidden) that finds the libraries beside it, as a DLL finds those in its
#    own directory.
#  - Windows: NAME.dll with the module-definition file DEF, which fixes the
#    plain names and their ordinals. --kill-at drops the "@N" that __stdcall
#    gives the names, so the exports a source marks itself match the file
#    (and the plain names in it bind to the decorated symbols quietly).
function(korvo_add_module name)
  cmake_parse_arguments(M "" "EXPORTS;DEF" "SOURCES;LIBS" ${ARGN})
  if(WIN32)
    add_library(${name} SHARED ${M_SOURCES} ${M_DEF})
    target_link_libraries(${name} PRIVATE ${M_LIBS})
    target_link_options(${name} PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup -Wl,--no-undefined)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${M_DEF})
  else()
    add_library(${name} SHARED ${M_SOURCES})
    target_link_libraries(${name} PRIVATE ${M_LIBS})
    target_link_options(${name} PRIVATE -Wl,--version-script=${M_EXPORTS} -Wl,--no-undefined)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${M_EXPORTS} BUILD_RPATH "$ORIGIN")
  endif()
endfunction()
