# check_pe_tables.cmake -- reads PE files with objdump -p:
#   EXPORTS  "file=Name1,Name2,...|file=..."  the file exports exactly these
#            names, by plain name, Name1 at ordinal 1, Name2 at 2, ...
#   DIRS     "dir|dir|..."  every DLL a program or DLL there needs is
#            Windows' own or one of the build's.
# Run with -DOBJDUMP=... -DEXPORTS=... -DDIRS=... -P check_pe_tables.cmake.
cmake_minimum_required(VERSION 3.18)

# Windows' own DLLs (upper case), and the build's.
set(allowed_dlls
  KERNEL32.DLL USER32.DLL GDI32.DLL ADVAPI32.DLL SHELL32.DLL OLE32.DLL WS2_32.DLL
  MSVCRT.DLL NTDLL.DLL SHLWAPI.DLL WINMM.DLL BCRYPT.DLL
  KORVO_PLATFORM.DLL VELDWC.DLL VELFACT.DLL)

set(problems "")

function(objdump_p file out_var)
  execute_process(COMMAND ${OBJDUMP} -p ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${file}: ${err}")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" export_cases "${EXPORTS}")
foreach(case IN LISTS export_cases)
  string(REGEX MATCH "^(.*)=([^=]*)$" _ "${case}")
  set(file "${CMAKE_MATCH_1}")
  string(REPLACE "," ";" wanted "${CMAKE_MATCH_2}")
  get_filename_component(name "${file}" NAME)
  objdump_p("${file}" text)
  if(NOT text MATCHES "Ordinal Base[ \t]+([0-9]+)")
    string(APPEND problems "${name}: no export table\n")
    continue()
  endif()
  set(base ${CMAKE_MATCH_1})
  # "[Ordinal/Name Pointer] Table" lists "[ index] name", ordinal = index + base.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${text}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" rows "${table}")
  set(found "")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "\\[ *([0-9]+)\\] (.+)" _ "${row}")
    math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
    list(APPEND found "${ordinal}:${CMAKE_MATCH_2}")
  endforeach()
  set(expected "")
  set(ordinal 1)
  foreach(export IN LISTS wanted)
    list(APPEND expected "${ordinal}:${export}")
    math(EXPR ordinal "${ordinal} + 1")
  endforeach()
  list(SORT found)
  list(SORT expected)
  if(NOT found STREQUAL expected)
    string(APPEND problems "${name} exports [${found}], wanted [${expected}]\n")
  endif()
endforeach()

string(REPLACE "|" ";" dirs "${DIRS}")
set(files "")
foreach(dir IN LISTS dirs)
  file(GLOB found_files "${dir}/*.exe" "${dir}/*.dll")
  list(APPEND files ${found_files})
endforeach()
if(NOT files)
  string(APPEND problems "no programs or DLLs in ${DIRS}\n")
endif()
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  objdump_p("${file}" text)
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${text}")
  if(NOT lines)
    string(APPEND problems "${name}: no imports read\n")
  endif()
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOUPPER "${dll}" dll_upper)
    if(NOT dll_upper IN_LIST allowed_dlls)
      string(APPEND problems "${name} needs ${dll}, which Windows does not have\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "pe tables:\n${problems}")
endif()
message("pe tables: all checked")
