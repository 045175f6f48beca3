# A program's translation files against its sources (folders or files that
# hold its tr() texts and QT_TRANSLATE_NOOP marks).
#
# Update (the targets <program>_update_translations):
#   cmake -DLUPDATE=lupdate "-DSOURCES=dir|file.cpp" "-DTS_FILES=a.ts|b.ts" -P Lupdate.cmake
# Check: update copies in SCRATCH and fail naming every text a file leaves
# untranslated, a text new in the sources among them:
#   cmake ... -DSCRATCH=<folder> -P Lupdate.cmake
cmake_minimum_required(VERSION 3.21)

string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" TS_FILES "${TS_FILES}")
# No line numbers, so that an edit elsewhere in a file leaves the .ts alone.
set(options -locations none -no-obsolete -silent)

# Runs lupdate on one .ts file; a warning (a tr() it cannot read) fails.
function(run_lupdate ts)
  execute_process(COMMAND ${LUPDATE} ${options} ${sources} -ts ${ts}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR err MATCHES "[Ww]arning|[Ee]rror")
    message(FATAL_ERROR "lupdate on ${ts} failed (${status}):\n${out}${err}")
  endif()
endfunction()

# The "context: source" of every message of a .ts file left unfinished.
function(unfinished_messages ts out_var)
  file(READ ${ts} content)
  set(found "")
  set(from 0)
  while(TRUE)
    string(SUBSTRING "${content}" ${from} -1 rest)
    string(FIND "${rest}" "type=\"unfinished\"" at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR at "${from} + ${at}")
    string(SUBSTRING "${content}" 0 ${at} before)
    string(FIND "${before}" "<name>" name_at REVERSE)
    string(FIND "${before}" "<source>" source_at REVERSE)
    string(SUBSTRING "${before}" ${name_at} -1 name)
    string(SUBSTRING "${before}" ${source_at} -1 source)
    string(REGEX REPLACE "^<name>([^<]*)</name>.*" "\\1" name "${name}")
    string(REGEX REPLACE "^<source>(.*)</source>.*" "\\1" source "${source}")
    string(APPEND found "  ${name}: ${source}\n")
    math(EXPR from "${at} + 1")
  endwhile()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED SCRATCH)
  foreach(ts IN LISTS TS_FILES)
    run_lupdate(${ts})
  endforeach()
  return()
endif()

set(failures "")
foreach(ts IN LISTS TS_FILES)
  get_filename_component(name ${ts} NAME)
  file(MAKE_DIRECTORY ${SCRATCH})
  file(COPY_FILE ${ts} ${SCRATCH}/${name})
  run_lupdate(${SCRATCH}/${name})
  unfinished_messages(${SCRATCH}/${name} missing)
  if(missing)
    string(APPEND failures "${name} leaves these texts untranslated:\n${missing}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}Run the program's <name>_update_translations target and translate them.")
endif()
