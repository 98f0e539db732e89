# The page: its packages installed from the lock, built with Vite into ui/dist, and packed
# into the executable. A failed step stops the build; nothing stale or empty is embedded.

set(VARAZA_SERVICE_API_URL "https://api.varaza.app" CACHE STRING "The service's API endpoint the page calls")
set(VARAZA_PUBLIC_GALLERY_URL "https://gallery.varaza.app" CACHE STRING "The public gallery site of share links")
set(VARAZA_WEBSITE_URL "https://varaza.app" CACHE STRING "The web site of the page's home, help and style preview links")
option(VARAZA_DEV_SERVER "Load the page from the development server on 127.0.0.1:1420 (npm run dev in ui/)" OFF)

set(VARAZA_UI_DIR "${CMAKE_SOURCE_DIR}/ui")
set(VARAZA_PAGE_DIR "${VARAZA_UI_DIR}/dist")

find_program(VARAZA_NODE node)
find_program(VARAZA_NPM npm)
if(NOT VARAZA_NODE OR NOT VARAZA_NPM)
  message(FATAL_ERROR "Building the page needs Node.js 20.19 or later with npm; none was found on PATH.")
endif()
execute_process(COMMAND "${VARAZA_NODE}" --version OUTPUT_VARIABLE node_version
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE node_status)
string(REGEX REPLACE "^v" "" node_version "${node_version}")
if(NOT node_status EQUAL 0 OR node_version VERSION_LESS 20.19)
  message(FATAL_ERROR "Building the page needs Node.js 20.19 or later; ${VARAZA_NODE} is "
                      "version '${node_version}'. Install a newer Node.js and configure again.")
endif()

# A second build folder of the same tree (the sanitized one, say) packs the page the first
# one built instead of running npm again; the page's own tests stay with the first.
option(VARAZA_REUSE_BUILT_PAGE "Pack the page another build folder built into ui/dist: no npm step, no page tests" OFF)
if(VARAZA_REUSE_BUILT_PAGE)
  if(NOT EXISTS "${VARAZA_PAGE_DIR}/index.html")
    message(FATAL_ERROR "VARAZA_REUSE_BUILT_PAGE is on, but ${VARAZA_PAGE_DIR} holds no built "
                        "page: build another folder of this tree without it first.")
  endif()
  file(GLOB_RECURSE page_built CONFIGURE_DEPENDS "${VARAZA_PAGE_DIR}/*")
else()
  # npm writes its own record of an install into node_modules: it is renewed by every install,
  # and gone with node_modules, so the install runs again exactly when it is needed.
  set(npm_installed "${VARAZA_UI_DIR}/node_modules/.package-lock.json")
  add_custom_command(
    OUTPUT "${npm_installed}"
    COMMAND "${VARAZA_NPM}" ci --no-audit --no-fund
    COMMAND "${CMAKE_COMMAND}" -E touch "${npm_installed}"
    DEPENDS "${VARAZA_UI_DIR}/package-lock.json" "${VARAZA_UI_DIR}/package.json"
    WORKING_DIRECTORY "${VARAZA_UI_DIR}"
    COMMENT "Installing the page's packages (npm ci)"
    USES_TERMINAL VERBATIM)

  file(GLOB_RECURSE page_sources CONFIGURE_DEPENDS
       "${VARAZA_UI_DIR}/src/*" "${VARAZA_UI_DIR}/public/*" "${VARAZA_UI_DIR}/scripts/*")
  set(page_built "${CMAKE_BINARY_DIR}/page-built.stamp")
  # The settings are part of the command line, so changing one builds the page again.
  add_custom_command(
    OUTPUT "${page_built}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${page_built}"
    COMMAND "${CMAKE_COMMAND}" -E env
            "VARAZA_SERVICE_API_URL=${VARAZA_SERVICE_API_URL}"
            "VARAZA_PUBLIC_GALLERY_URL=${VARAZA_PUBLIC_GALLERY_URL}"
            "VARAZA_WEBSITE_URL=${VARAZA_WEBSITE_URL}"
            "VARAZA_LICENSE_INPUTS=${CMAKE_BINARY_DIR}/license-inputs.json"
            "${VARAZA_NPM}" run build
    COMMAND "${CMAKE_COMMAND}" -E touch "${page_built}"
    DEPENDS "${npm_installed}" ${page_sources}
            "${VARAZA_UI_DIR}/index.html" "${VARAZA_UI_DIR}/vite.config.ts"
            "${VARAZA_UI_DIR}/tsconfig.json" "${CMAKE_BINARY_DIR}/license-inputs.json"
    WORKING_DIRECTORY "${VARAZA_UI_DIR}"
    COMMENT "Building the page (npm run build)"
    USES_TERMINAL VERBATIM)

  # The page's type check, lint, layout and unit tests, run with the rest of the suite.
  add_test(NAME ui_typecheck COMMAND "${VARAZA_NPM}" run --silent typecheck
           WORKING_DIRECTORY "${VARAZA_UI_DIR}")
  add_test(NAME ui_lint COMMAND "${VARAZA_NPM}" run --silent lint
           WORKING_DIRECTORY "${VARAZA_UI_DIR}")
  add_test(NAME ui_format_check COMMAND "${VARAZA_NPM}" run --silent format:check
           WORKING_DIRECTORY "${VARAZA_UI_DIR}")
  add_test(NAME ui_unit_tests COMMAND "${VARAZA_NPM}" test --silent
           WORKING_DIRECTORY "${VARAZA_UI_DIR}")
  set_tests_properties(ui_typecheck ui_lint ui_format_check ui_unit_tests PROPERTIES TIMEOUT 600)
endif()

add_executable(varaza-pack-page "${CMAKE_SOURCE_DIR}/src/app/pack_page.cpp")
pkg_check_modules(PAGE_PACKING REQUIRED IMPORTED_TARGET GLOBAL libbrotlienc libpng libcrypto)
target_link_libraries(varaza-pack-page PRIVATE PkgConfig::PAGE_PACKING)

set(packed "${CMAKE_BINARY_DIR}/page")
add_custom_command(
  OUTPUT "${packed}/page_assets.cpp" "${packed}/page_assets.S"
  COMMAND varaza-pack-page "${VARAZA_PAGE_DIR}" "${packed}"
  DEPENDS ${page_built} varaza-pack-page
  COMMENT "Packing the built page into the asset table"
  VERBATIM)
set_source_files_properties("${packed}/page_assets.S" PROPERTIES
  OBJECT_DEPENDS "${packed}/page_assets.cpp")

# varaza_page_assets(<target>): links the packed page into <target>.
function(varaza_page_assets target)
  target_sources(${target} PRIVATE "${packed}/page_assets.cpp" "${packed}/page_assets.S")
endfunction()
