# A Qt program's translations: each .ts file compiled and built into TARGET as
# :/i18n/<name>_<language>.qm, a target NAME_update_translations that brings
# the .ts files up to date with SOURCES (a build only reads them), and
# MURMEX_<NAME>_LUPDATE_ARGS for a test that fails on a text left
# untranslated (cmake/Lupdate.cmake with SCRATCH).
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

function(murmex_add_translations target name)
  cmake_parse_arguments(T "" "" "TS_FILES;SOURCES" ${ARGN})
  qt_add_lrelease(${target} TS_FILES ${T_TS_FILES} QM_FILES_OUTPUT_VARIABLE qm_files)
  qt_add_resources(${target} "${name}_translations" PREFIX "/i18n" BASE ${CMAKE_CURRENT_BINARY_DIR} FILES ${qm_files})
  list(TRANSFORM T_TS_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  # Lists travel as one argument each, joined with '|'.
  string(REPLACE ";" "|" sources "${T_SOURCES}")
  string(REPLACE ";" "|" ts_files "${T_TS_FILES}")
  set(args -DLUPDATE=$<TARGET_FILE:Qt6::lupdate> -DSOURCES=${sources} -DTS_FILES=${ts_files})
  add_custom_target(${name}_update_translations
    COMMAND ${CMAKE_COMMAND} ${args} -P ${PROJECT_SOURCE_DIR}/cmake/Lupdate.cmake VERBATIM)
  set(MURMEX_${name}_LUPDATE_ARGS "${args}" CACHE INTERNAL "lupdate arguments of ${name}'s translations")
endfunction()

# The test that every text of NAME is translated.
function(murmex_add_translations_test name)
  add_test(NAME ${name}_translations_complete
    COMMAND ${CMAKE_COMMAND} ${MURMEX_${name}_LUPDATE_ARGS} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/${name}_translations_check
            -P ${PROJECT_SOURCE_DIR}/cmake/Lupdate.cmake)
  set_tests_properties(${name}_translations_complete PROPERTIES LABELS gui)
endfunction()
