# KorvoTinyXml.cmake -- korvo_tinyxml: TinyXML for the host being built.
#
# On Linux it is Debian's libtinyxml-dev. For the Windows build it is
# compiled here from Debian's own source package of tinyxml, which
# scripts/setup.sh fetches (apt-get source, through a deb-src entry) into
# KORVO_TINYXML_SOURCE (default: the newest /var/cache/korvo/tinyxml-*);
# the sources are never copied into this repository. Both are built with
# TIXML_USE_STL, as Debian builds its own.
if(WIN32)
  if(NOT KORVO_TINYXML_SOURCE)
    file(GLOB korvo_tinyxml_candidates LIST_DIRECTORIES true /var/cache/korvo/tinyxml-*)
    list(SORT korvo_tinyxml_candidates)
    list(REVERSE korvo_tinyxml_candidates)
    foreach(candidate ${korvo_tinyxml_candidates})
      if(IS_DIRECTORY "${candidate}" AND EXISTS "${candidate}/tinyxml.cpp")
        set(KORVO_TINYXML_SOURCE "${candidate}")
        break()
      endif()
    endforeach()
  endif()
  if(NOT KORVO_TINYXML_SOURCE OR NOT EXISTS "${KORVO_TINYXML_SOURCE}/tinyxml.cpp")
    message(FATAL_ERROR "TinyXML's sources for the Windows build are missing: run scripts/setup.sh, "
                        "or set KORVO_TINYXML_SOURCE to an unpacked Debian tinyxml source package")
  endif()
  add_library(korvo_tinyxml STATIC
    ${KORVO_TINYXML_SOURCE}/tinyxml.cpp
    ${KORVO_TINYXML_SOURCE}/tinystr.cpp
    ${KORVO_TINYXML_SOURCE}/tinyxmlerror.cpp
    ${KORVO_TINYXML_SOURCE}/tinyxmlparser.cpp)
  # Its own headers, and its own warnings: not this project's to fix.
  target_include_directories(korvo_tinyxml SYSTEM PUBLIC ${KORVO_TINYXML_SOURCE})
  target_compile_definitions(korvo_tinyxml PUBLIC TIXML_USE_STL)
  target_compile_options(korvo_tinyxml PRIVATE -w)
else()
  find_path(KORVO_TINYXML_INCLUDE tinyxml.h REQUIRED)
  find_library(KORVO_TINYXML_LIBRARY tinyxml REQUIRED)
  add_library(korvo_tinyxml INTERFACE)
  target_include_directories(korvo_tinyxml SYSTEM INTERFACE ${KORVO_TINYXML_INCLUDE})
  target_link_libraries(korvo_tinyxml INTERFACE ${KORVO_TINYXML_LIBRARY})
  target_compile_definitions(korvo_tinyxml INTERFACE TIXML_USE_STL)
endif()
