# varaza_embed(<target> <symbol> <file> [SIZE <bytes>])
# Links the bytes of <file> into <target> as `<symbol>_data` / `<symbol>_size`
# (declared by src/base/embedded/embedded.hpp). The assembler's .incbin keeps even a
# multi-megabyte file out of the compiler's way.
function(varaza_embed target symbol file)
  cmake_parse_arguments(ARG "" "SIZE" "" ${ARGN})
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "embedded resource ${file} is missing")
  endif()
  if(ARG_SIZE)
    file(SIZE "${file}" actual)
    if(NOT actual EQUAL ARG_SIZE)
      message(FATAL_ERROR "embedded resource ${file} has ${actual} bytes, expected ${ARG_SIZE}")
    endif()
  endif()
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  file(WRITE "${asm}" "\
    .section .rodata
    .balign 64
    .global ${symbol}_data
${symbol}_data:
    .incbin \"${file}\"
${symbol}_end:
    .byte 0
    .balign 8
    .global ${symbol}_size
${symbol}_size:
    .quad ${symbol}_end - ${symbol}_data
    .section .note.GNU-stack,\"\",@progbits
")
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
  # Where each symbol's bytes come from, for the licences of what is embedded.
  set_property(GLOBAL PROPERTY VARAZA_EMBEDDED_${symbol} "${file}")
  target_sources(${target} PRIVATE "${asm}")
endfunction()
