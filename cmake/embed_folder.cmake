# varaza_embed_folder(<target> <function> <folder>)
# Links every file below <folder> into <target> and generates
#   std::span<const varaza::shell::AssetEntry> varaza::<function>();
# listing them under keys "/<path below folder>". Files added or removed are picked up at
# the next build; each file's bytes are embedded with varaza_embed().
function(varaza_embed_folder target function folder)
  if(NOT IS_DIRECTORY "${folder}")
    message(FATAL_ERROR "page folder ${folder} is missing")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${folder}/*")
  list(SORT files)
  set(declarations "")
  set(entries "")
  set(index 0)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH key "${folder}" "${file}")
    set(symbol "${function}_${index}")
    varaza_embed(${target} ${symbol} "${file}")
    string(APPEND declarations "VARAZA_DECLARE_EMBEDDED(${symbol})\n")
    string(APPEND entries "      {\"/${key}\", ${symbol}_bytes()},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp")
  file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT "\
// Generated from @folder@ by varaza_embed_folder(); do not edit.
#include <span>

#include \"runtime/embedded.hpp\"
#include \"shell/context.hpp\"

@declarations@
namespace varaza {

std::span<const shell::AssetEntry> @function@() {
  static const shell::AssetEntry entries[] = {
@entries@  };
  return entries;
}

}  // namespace varaza
")
  target_sources(${target} PRIVATE "${source}")
endfunction()
