# murmex_embed_file(<target> <function> <file> [DEPENDS <targets>...])
#
# Builds the bytes of <file> (usually another target's output) into <target>
# and gives it `std::span<const std::uint8_t> murmex::<function>()` to read
# them; the caller declares the function in its own header. The object is
# rebuilt whenever the file changes.
set(MURMEX_EMBED_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/EmbeddedFile.cpp.in)

function(murmex_embed_file target function file)
  cmake_parse_arguments(EMBED "" "" "DEPENDS" ${ARGN})
  set(EMBED_FUNCTION ${function})
  set(EMBED_FILE ${file})
  string(MAKE_C_IDENTIFIER "murmex_embedded_${function}" EMBED_SYMBOL)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/Embedded_${function}.cpp)
  configure_file(${MURMEX_EMBED_TEMPLATE} ${source} @ONLY)
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${source})
  if(EMBED_DEPENDS)
    add_dependencies(${target} ${EMBED_DEPENDS})
  endif()
endfunction()
