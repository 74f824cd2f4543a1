# KorvoLayers.cmake -- the include rules, as facts the build checks.
#
# Every library exports only its public include/ folder. Its internal headers
# sit beside its sources and are reachable in two ways only: by the library
# itself, and by tests through the library's "<target>_internals" interface
# target. Each internal header begins with
#
#   #ifndef KORVO_INTERNAL_<NAME>
#   #error "..."
#   #endif
#
# where <NAME> is the target's name in capitals (korvo_kdr -> KORVO_KDR).
# The macro is defined only while the library compiles and for targets that
# link its _internals target, so an include that reaches a folder by a
# relative path fails to compile as surely as one the include path refuses.

# korvo_internals(TARGET DIR...): DIR holds TARGET's internal headers.
function(korvo_internals target)
  string(TOUPPER "${target}" name)
  set(macro "KORVO_INTERNAL_${name}")
  target_include_directories(${target} PRIVATE ${ARGN})
  target_compile_definitions(${target} PRIVATE ${macro})
  add_library(${target}_internals INTERFACE)
  target_include_directories(${target}_internals INTERFACE ${ARGN})
  target_compile_definitions(${target}_internals INTERFACE ${macro})
  target_link_libraries(${target}_internals INTERFACE ${target})
endfunction()

# Folders whose targets may link an _internals target: the tests and the
# programs that exercise a library from outside the way tests do.
set(KORVO_INTERNALS_USERS tests fuzz bench)

function(_korvo_layer_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _korvo_layer_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# korvo_check_layers(): run once, after every folder has been added. Fails the
# configuration when a target outside the test folders links an _internals
# target, or when any target puts the source root itself on an include path.
function(korvo_check_layers)
  _korvo_layer_targets(${PROJECT_SOURCE_DIR} targets)
  set(problems "")
  foreach(t IN LISTS targets)
    get_target_property(src_dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src_dir})
    string(REGEX REPLACE "/.*" "" top "${rel}")
    get_target_property(type ${t} TYPE)
    set(links "")
    set(includes "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(l ${t} LINK_LIBRARIES)
      get_target_property(i ${t} INCLUDE_DIRECTORIES)
      list(APPEND links ${l})
      list(APPEND includes ${i})
    endif()
    get_target_property(il ${t} INTERFACE_LINK_LIBRARIES)
    get_target_property(ii ${t} INTERFACE_INCLUDE_DIRECTORIES)
    list(APPEND links ${il})
    list(APPEND includes ${ii})
    if(NOT top IN_LIST KORVO_INTERNALS_USERS)
      foreach(l IN LISTS links)
        if(NOT l MATCHES "_internals$" OR NOT TARGET ${l} OR t STREQUAL l)
          continue()
        endif()
        # A library's own folder may use its internals (its shared-object
        # assembly, say); every other folder outside the tests may not.
        get_target_property(l_dir ${l} SOURCE_DIR)
        if(NOT l_dir STREQUAL src_dir)
          string(APPEND problems "  ${t} (${rel}) links ${l}: internals are for tests only\n")
        endif()
      endforeach()
    endif()
    foreach(i IN LISTS includes)
      get_filename_component(i_abs "${i}" ABSOLUTE)
      if(i_abs STREQUAL PROJECT_SOURCE_DIR)
        string(APPEND problems "  ${t} (${rel}) puts the source root on its include path\n")
      endif()
    endforeach()
    # What a target hands on to its users is its include/ folder, never a
    # source folder (an _internals target exists to do just that, for tests).
    if(NOT t MATCHES "_internals$")
      foreach(i IN LISTS ii)
        if(i MATCHES "^${PROJECT_SOURCE_DIR}/" AND NOT i MATCHES "/include$")
          file(RELATIVE_PATH i_rel ${PROJECT_SOURCE_DIR} ${i})
          string(APPEND problems "  ${t} (${rel}) exports ${i_rel}, which is not an include/ folder\n")
        endif()
      endforeach()
    endif()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Layer rules broken:\n${problems}")
  endif()
endfunction()
