# Writes the version resource's facts for the plug-in DLL (cmake -P, at every build):
#   -DSOURCE_DIR=<project root> -DOUTPUT=<header>
# The plug-in's version is the one line of VERSION; the build's date is the commit's (or
# SOURCE_DATE_EPOCH's), never the build's own, so that two builds of one commit are alike.
# The header is rewritten only when a fact changed: an unchanged one rebuilds nothing.
file(STRINGS "${SOURCE_DIR}/VERSION" version LIMIT_COUNT 1)
if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION: \"${version}\" is not four numbers with dots (1.2.0123.3560)")
endif()
# The resource's numbers: "0123" is 123.
set(numbers "")
foreach(i 1 2 3 4)
  math(EXPR n "${CMAKE_MATCH_${i}}")
  if(n GREATER 65535)
    message(FATAL_ERROR "VERSION: ${CMAKE_MATCH_${i}} does not fit a version resource's 16 bits")
  endif()
  list(APPEND numbers ${n})
endforeach()
list(JOIN numbers "," numbers)

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  # string(TIMESTAMP) takes SOURCE_DATE_EPOCH; written as the compiler writes __DATE__ and
  # __TIME__: "Dec  9 2026 07:05:00", the day padded with a blank.
  string(TIMESTAMP month "%b" UTC)
  string(TIMESTAMP day "%d" UTC)
  string(TIMESTAMP rest "%Y %H:%M:%S" UTC)
  string(REGEX REPLACE "^0" " " day "${day}")
  set(compile_date "#define EXPORTWZDORV_COMPILE_DATE \"${month} ${day} ${rest}\"\n")
else()
  set(compile_date "// Neither a commit nor SOURCE_DATE_EPOCH: the resource takes the build's own date.\n")
endif()

set(text "// Written by cmake/version_header.cmake from VERSION and the commit.\n"
         "#define EXPORTWZDORV_VERSION ${numbers}\n"
         "#define EXPORTWZDORV_VERSION_TEXT \"${version}\"\n"
         "${compile_date}")
string(CONCAT text ${text})
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
