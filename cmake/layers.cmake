# The native modules, bottom to top. A module may use only the modules listed before it:
# its target links only their targets (checked when the build is configured, by
# varaza_check_layers) and its sources include only their headers (checked by the test
# layering_includes). The groups are the folders under src/:
#   base (result, file, embedded, text, json, error, glib) -> runtime -> http_client
#   -> features (imaging ... selection) -> commands -> shell -> app, harness
set(VARAZA_MODULES
  result file embedded text json error glib
  runtime
  http_client
  imaging face watermark listing publish account gallery selection secret_store
  commands
  shell
  app harness)
# Modules living one folder deeper, under src/<group>/<module>; every other module is
# src/<module>. Headers are included as "<module>/<file>.hpp"; a folder inside a module
# (src/shell/gtk) is part of that module, its headers "<module>/<folder>/<file>.hpp".
set(VARAZA_MODULE_GROUPS base features)

# The module a source folder under src/ belongs to, or "" for src/ itself.
function(varaza_module_of_folder folder out)
  file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}/src" "${folder}")
  string(REPLACE "/" ";" parts "${relative}")
  list(LENGTH parts depth)
  set(module "")
  if(depth GREATER 0)
    list(GET parts 0 first)
    if(first IN_LIST VARAZA_MODULE_GROUPS AND depth GREATER 1)
      list(GET parts 1 module)
    elseif(NOT first IN_LIST VARAZA_MODULE_GROUPS)
      set(module "${first}")
    endif()
  endif()
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

function(varaza_collect_targets folder out)
  get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    varaza_collect_targets("${child}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every target under src/ its module's include root and fails the configuration
# when a target links a module that is not below its own.
function(varaza_check_layers)
  varaza_collect_targets("${CMAKE_SOURCE_DIR}/src" targets)
  foreach(target IN LISTS targets)
    get_target_property(folder ${target} SOURCE_DIR)
    varaza_module_of_folder("${folder}" module)
    if(NOT module IN_LIST VARAZA_MODULES)
      message(FATAL_ERROR "${folder}: module `${module}` is not in VARAZA_MODULES (cmake/layers.cmake)")
    endif()
    set_property(TARGET ${target} PROPERTY VARAZA_MODULE ${module})
    get_filename_component(root "${folder}/.." ABSOLUTE)
    if(root STREQUAL "${CMAKE_SOURCE_DIR}")  # src/<module>
      set(root "${CMAKE_SOURCE_DIR}/src")
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_include_directories(${target} INTERFACE "${root}")
    else()
      target_include_directories(${target} PUBLIC "${root}")
    endif()
  endforeach()
  foreach(target IN LISTS targets)
    get_target_property(module ${target} VARAZA_MODULE)
    list(FIND VARAZA_MODULES ${module} rank)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT TARGET ${link})
        continue()
      endif()
      get_target_property(used ${link} VARAZA_MODULE)
      if(NOT used OR used STREQUAL module)
        continue()
      endif()
      list(FIND VARAZA_MODULES ${used} used_rank)
      if(NOT used_rank LESS rank)
        message(FATAL_ERROR "${target} (module ${module}) links ${link} (module ${used}), "
                            "which is not below it in VARAZA_MODULES (cmake/layers.cmake)")
      endif()
    endforeach()
  endforeach()
endfunction()
