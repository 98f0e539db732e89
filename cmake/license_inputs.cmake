# varaza_write_license_inputs(<target> <output>)
# Writes <output>, a JSON record of what <target> carries besides its own code, for the page
# build's licences fragment:
#   "files":     one file of every outside package compiled or linked into <target> (the
#                libraries of its pkg-config modules, the configuration file of each other
#                imported package, the compiler's own run-time libraries); the fragment maps
#                each file to the Debian package that holds it;
#   "font":      the embedded watermark font;
#   "faceModel": the embedded face-detection model.
# Call it once every target is defined: it follows <target>'s link libraries through all the
# project's own targets.
function(_varaza_collect_link_files target out_files)
  set(files "")
  set(visited "")
  set(pending "${target}")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST visited)
      continue()
    endif()
    list(APPEND visited "${current}")
    get_target_property(source_dir ${current} SOURCE_DIR)
    get_target_property(links ${current} LINK_LIBRARIES)
    get_target_property(interface_links ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      if(link MATCHES "^\\$<LINK_ONLY:(.+)>$")
        set(link "${CMAKE_MATCH_1}")
      endif()
      if(link MATCHES "^PkgConfig::(.+)$")
        # The imported target is visible only in its own folder; the module's library paths
        # are a variable of that folder.
        get_directory_property(libraries DIRECTORY "${source_dir}"
                               DEFINITION "${CMAKE_MATCH_1}_LINK_LIBRARIES")
        list(APPEND files ${libraries})
      elseif(link STREQUAL "Threads::Threads")
        # A compiler flag: the C library that provides the threads is listed below.
      elseif(link MATCHES "^([^:]+)::")
        list(APPEND files "${${CMAKE_MATCH_1}_CONFIG}")
      elseif(TARGET ${link})
        list(APPEND pending "${link}")
      endif()
    endforeach()
  endwhile()
  foreach(library IN LISTS CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
    find_library(_varaza_runtime_${library} NAMES ${library}
                 PATHS ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES} NO_DEFAULT_PATH)
    if(_varaza_runtime_${library})
      list(APPEND files "${_varaza_runtime_${library}}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(REMOVE_ITEM files "")
  set(${out_files} "${files}" PARENT_SCOPE)
endfunction()

function(varaza_write_license_inputs target output)
  _varaza_collect_link_files(${target} files)
  get_property(font GLOBAL PROPERTY VARAZA_EMBEDDED_watermark_font)
  get_property(face_model GLOBAL PROPERTY VARAZA_EMBEDDED_seeta_fd_model)
  set(entries "")
  foreach(file IN LISTS files)
    list(APPEND entries "\"${file}\"")
  endforeach()
  list(JOIN entries ",\n    " entries)
  file(CONFIGURE OUTPUT "${output}" @ONLY CONTENT "\
{
  \"files\": [
    @entries@
  ],
  \"font\": \"@VARAZA_WATERMARK_FONT@\",
  \"faceModel\": \"@VARAZA_SHARED_DIR@/resources/seeta_fd_frontal_v1.0.bin\"
}
")
endfunction()
