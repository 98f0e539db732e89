# The page embedded until the application's real page is built: the files of this folder
# beside the page-side shell module, assembled into VARAZA_PAGE_FOLDER.
set(VARAZA_PAGE_FOLDER "${CMAKE_BINARY_DIR}/placeholder-page")
file(GLOB placeholder_files CONFIGURE_DEPENDS
     "${CMAKE_CURRENT_LIST_DIR}/*.html" "${CMAKE_CURRENT_LIST_DIR}/*.js"
     "${CMAKE_CURRENT_LIST_DIR}/*.css")
foreach(file IN LISTS placeholder_files)
  get_filename_component(name "${file}" NAME)
  configure_file("${file}" "${VARAZA_PAGE_FOLDER}/${name}" COPYONLY)
endforeach()
configure_file("${CMAKE_SOURCE_DIR}/ui/shell-api/index.js" "${VARAZA_PAGE_FOLDER}/shell-api.js"
               COPYONLY)
