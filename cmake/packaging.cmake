# Installation layout and Debian packages (CPack's DEB generator, one package per component):
#   fmat    the console program, its manual page, bash completion, the JSON report's schema and
#           notices; no Qt.
#   fmatui  the windowed program with its help pages, desktop entry, icon, AppStream metainfo
#           and manual page; depends on fmat and, through dpkg-shlibdeps, on the Qt libraries.
# `cmake --install` lays out the same tree under any prefix.

set(FMAT_PACKAGE_MAINTAINER "Fragmatch developers <dev@fragmatch.example.org>" CACHE STRING
    "Maintainer named in the Debian packages")

# fmatui finds its help pages and the console program beside its own executable (resolved through
# links), and /usr/bin may hold no folder. So the window program lives in a folder of its own with
# the pages and a link to fmat, and /usr/bin holds a link to it.
set(FMAT_UI_DIR lib/fmatui)
set(FMAT_DOC_DIR share/doc)
set(fmat_pkg ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${fmat_pkg})
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The package version carries the build number as its fourth part, so every build orders after
# the one before it, as the about box counts them.
set(FMAT_PACKAGE_VERSION ${PROJECT_VERSION}.${FMAT_BUILD_NUMBER_VALUE})
# The changelog and the metainfo release are dated by the commit built, so that rebuilding the
# same commit gives the same files.
execute_process(COMMAND git log -1 --format=%aD HEAD
                WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE FMAT_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE git_result)
execute_process(COMMAND git log -1 --format=%as HEAD
                WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE FMAT_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT git_result EQUAL 0 OR FMAT_RELEASE_DATE STREQUAL "")
  string(TIMESTAMP FMAT_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP FMAT_RELEASE_DATE "%Y-%m-%d" UTC)
endif()

# Manual pages and changelogs are installed compressed, as man and Debian expect; -n keeps the
# name and time stamp out so the bytes depend only on the text.
set(fmat_compressed)
function(fmat_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND sh -c "gzip -9nc < \"$1\" > \"$2\"" sh ${source} ${target}
    DEPENDS ${source}
    VERBATIM)
  set(fmat_compressed ${fmat_compressed} ${target} PARENT_SCOPE)
endfunction()

# --- fmat ---------------------------------------------------------------------------------------
install(TARGETS fmat RUNTIME DESTINATION bin COMPONENT fmat)
fmat_gzip(${CMAKE_SOURCE_DIR}/console/fmat.1 ${fmat_pkg}/fmat.1.gz)
install(FILES ${fmat_pkg}/fmat.1.gz DESTINATION share/man/man1 COMPONENT fmat)
install(FILES console/fmat.bash-completion DESTINATION share/bash-completion/completions
        RENAME fmat COMPONENT fmat)
# The JSON report's schema, which the manual page names, for the programs that read the reports.
install(FILES engine/report/json_report.schema.json engine/report/codeclimate_report.schema.json
        DESTINATION share/fmat COMPONENT fmat)

set(fmat_packages fmat)
if(FMAT_BUILD_GUI)
  list(APPEND fmat_packages fmatui)
endif()
foreach(package IN LISTS fmat_packages)
  set(FMAT_CHANGELOG_PACKAGE ${package})
  configure_file(packaging/changelog.in ${fmat_pkg}/${package}/changelog @ONLY)
  fmat_gzip(${fmat_pkg}/${package}/changelog ${fmat_pkg}/${package}/changelog.gz)
  install(FILES packaging/copyright ${fmat_pkg}/${package}/changelog.gz
          DESTINATION ${FMAT_DOC_DIR}/${package} COMPONENT ${package})
endforeach()
install(FILES README.md DESTINATION ${FMAT_DOC_DIR}/fmat COMPONENT fmat)

# --- fmatui -------------------------------------------------------------------------------------
if(FMAT_BUILD_GUI)
  get_directory_property(fmat_help_pages DIRECTORY gui DEFINITION FMAT_HELP_PAGES)
  list(TRANSFORM fmat_help_pages PREPEND gui/)
  install(TARGETS fmatui RUNTIME DESTINATION ${FMAT_UI_DIR} COMPONENT fmatui)
  install(FILES ${fmat_help_pages} DESTINATION ${FMAT_UI_DIR}/fmat-help COMPONENT fmatui)
  # Relative links, so that the tree works under any prefix and inside a package.
  file(MAKE_DIRECTORY ${fmat_pkg}/links)
  file(CREATE_LINK ../${FMAT_UI_DIR}/fmatui ${fmat_pkg}/links/fmatui SYMBOLIC)
  file(CREATE_LINK ../../bin/fmat ${fmat_pkg}/links/fmat SYMBOLIC)
  install(FILES ${fmat_pkg}/links/fmatui DESTINATION bin COMPONENT fmatui)
  install(FILES ${fmat_pkg}/links/fmat DESTINATION ${FMAT_UI_DIR} COMPONENT fmatui)

  fmat_gzip(${CMAKE_SOURCE_DIR}/gui/fmatui.1 ${fmat_pkg}/fmatui.1.gz)
  install(FILES ${fmat_pkg}/fmatui.1.gz DESTINATION share/man/man1 COMPONENT fmatui)
  install(FILES gui/fmatui.desktop DESTINATION share/applications COMPONENT fmatui)
  install(FILES gui/fmatui.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT fmatui)
  set(FMAT_METAINFO_ID org.example.fragmatch.fmatui)
  string(REGEX REPLACE "/+$" "" fmat_site "${FMAT_HOME_PAGE}")
  set(FMAT_SCREENSHOT_URL ${fmat_site}/screenshots/fmatui-report.png)
  configure_file(gui/fmatui.metainfo.xml.in ${fmat_pkg}/${FMAT_METAINFO_ID}.metainfo.xml @ONLY)
  install(FILES ${fmat_pkg}/${FMAT_METAINFO_ID}.metainfo.xml DESTINATION share/metainfo
          COMPONENT fmatui)
endif()

add_custom_target(fmat_packaging_files ALL DEPENDS ${fmat_compressed})

# An install rule without a component would silently fall out of both packages.
get_cmake_property(fmat_components COMPONENTS)
list(REMOVE_ITEM fmat_components ${fmat_packages})
if(fmat_components)
  message(FATAL_ERROR "install() rules outside the packages' components: ${fmat_components}; "
                      "give them COMPONENT fmat or fmatui (cmake/packaging.cmake)")
endif()

if(FMAT_BUILD_TESTS)
  # The completion is tested against the real `fmat --help` of this build.
  add_test(NAME bash_completion
           COMMAND bash ${CMAKE_SOURCE_DIR}/console/completion_test.sh
                   ${CMAKE_SOURCE_DIR}/console/fmat.bash-completion $<TARGET_FILE:fmat>)
endif()

# --- Debian packages ----------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fmat)
set(CPACK_PACKAGE_VENDOR "FMAT Software")
set(CPACK_PACKAGE_VERSION ${FMAT_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${FMAT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${fmat_packages})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${FMAT_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(DEFINED CACHE{FMAT_HOME_PAGE})
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE $CACHE{FMAT_HOME_PAGE})
endif()

set(CPACK_DEBIAN_FMAT_PACKAGE_NAME fmat)
# fmat loads libgit2 only when --gitignore asks for it, so dpkg-shlibdeps cannot see it: name the
# package that holds the library it was built against.
execute_process(COMMAND readlink -f ${LIBGIT2_FILE} OUTPUT_VARIABLE libgit2_real
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND dpkg-query -S ${libgit2_real} OUTPUT_VARIABLE libgit2_owner
                ERROR_QUIET RESULT_VARIABLE libgit2_query)
if(libgit2_query EQUAL 0 AND libgit2_owner MATCHES "^([^:,]+)")
  set(CPACK_DEBIAN_FMAT_PACKAGE_DEPENDS ${CMAKE_MATCH_1})
else()
  message(WARNING "No package owns ${libgit2_real}: the fmat package will not depend on libgit2")
endif()
set(CPACK_COMPONENT_FMAT_DESCRIPTION
    "duplicated source code finder (console program)
Fragmatch finds duplicated source code in C++, C#, Java, Delphi, VB,
Python, JavaScript, TypeScript, Go, Rust and many more languages. It
normalises every line (white space compressed, comments and string
contents dropped) and reports every run of at least N consecutive lines
that occurs more than once, grouped and ordered, as plain text, JSON,
SARIF or compiler-like lines for editors and CI logs.

This package holds the console program fmat.")

set(CPACK_DEBIAN_FMATUI_PACKAGE_NAME fmatui)
set(CPACK_DEBIAN_FMATUI_PACKAGE_DEPENDS "fmat (= ${FMAT_PACKAGE_VERSION})")
set(CPACK_COMPONENT_FMATUI_DESCRIPTION
    "duplicated source code finder (window program)
Fragmatch finds duplicated source code in C++, C#, Java, Delphi, VB and
plain-text files, ignoring layout, comments and string contents.

This package holds the window program fmatui: choose folders and
options, follow a search as it runs, then read, search, save and print
the report.")

include(CPack)
