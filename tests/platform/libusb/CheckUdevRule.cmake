# The bridges' udev rule: what `cmake --install` puts under DESTDIR, and how
# an id list becomes rule lines.
#   -DBUILD=<build dir> -DIDS=<configured list> -DRULES_DIR=<configured dir> -DWORK=<scratch dir>
# With -DWRITE=<file> it only writes the rule for IDS (run as a child below).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/UdevRule.cmake)

if(DEFINED WRITE)
  murmex_write_udev_rule("${IDS}" ${WRITE})
  return()
endif()

function(rule_line out vendor product)
  set(${out} "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"${vendor}\", ATTR{idProduct}==\"${product}\", TAG+=\"uaccess\"" PARENT_SCOPE)
endfunction()

# The rule lines of `file`, comments left out.
function(rule_lines out file)
  file(STRINGS ${file} lines)
  list(FILTER lines EXCLUDE REGEX "^#")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})

# The install: a line per configured id, in the rules directory under DESTDIR.
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK}/root
                        ${CMAKE_COMMAND} --install ${BUILD} --component udev
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(installed ${WORK}/root${RULES_DIR}/70-murmex-bridge.rules)
if(NOT EXISTS ${installed})
  message(FATAL_ERROR "no rule at ${installed}")
endif()
rule_lines(lines ${installed})
string(REPLACE "," ";" ids "${IDS}")
list(LENGTH ids expectedCount)
list(LENGTH lines count)
if(NOT count EQUAL expectedCount)
  message(FATAL_ERROR "${count} rule lines for ${expectedCount} ids:\n${lines}")
endif()
foreach(id IN LISTS ids)
  string(TOLOWER "${id}" id)
  string(REPLACE ":" ";" parts "${id}")
  list(GET parts 0 vendor)
  list(GET parts 1 product)
  rule_line(want ${vendor} ${product})
  if(NOT want IN_LIST lines)
    message(FATAL_ERROR "no line for ${id} in:\n${lines}")
  endif()
endforeach()

# Lists as a user may write them: hexadecimal in either case, spaces after
# commas; the rule is always lower case, as sysfs spells ids.
set(written ${WORK}/written.rules)
execute_process(COMMAND ${CMAKE_COMMAND} "-DIDS=ABCD:eF01, 1209:0002" -DWRITE=${written} -P ${CMAKE_CURRENT_LIST_FILE}
                RESULT_VARIABLE failed)
rule_lines(lines ${written})
rule_line(first abcd ef01)
rule_line(second 1209 0002)
if(failed OR NOT lines STREQUAL "${first};${second}")
  message(FATAL_ERROR "ABCD:eF01, 1209:0002 gave:\n${lines}")
endif()

# Lists that must stop the build, naming the entry at fault.
foreach(bad "12:0001" "1209:00010" "1209-0001" "wxyz:0001" "1209:0001,,abcd:0001" ",")
  execute_process(COMMAND ${CMAKE_COMMAND} "-DIDS=${bad}" -DWRITE=${WORK}/bad.rules -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE failed ERROR_VARIABLE error OUTPUT_QUIET)
  if(NOT failed OR NOT error MATCHES "MURMEX_BRIDGE_IDS")
    message(FATAL_ERROR "'${bad}' was taken: ${error}")
  endif()
endforeach()
