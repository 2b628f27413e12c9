# Installation beyond the targets, and the Debian package:
#   cmake --build build && cd build && cpack -G DEB
# The program and its default ignore list live in one folder (TARVOLEND_PROGRAM_DIR,
# set before src/ is read); bin/ gets a link to the program.

install(FILES ${PROJECT_SOURCE_DIR}/share/TLignore.ini DESTINATION ${TARVOLEND_PROGRAM_DIR})
if(NOT WIN32)
  # The program finds its folder through the resolved link, so the link may live anywhere.
  file(RELATIVE_PATH _program_from_bin /prefix/bin /prefix/${TARVOLEND_PROGRAM_DIR}/tarvolend)
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(REMOVE \"\${_bin}/tarvolend\")
    message(STATUS \"Installing: \${_bin}/tarvolend -> ${_program_from_bin}\")
    file(CREATE_LINK \"${_program_from_bin}\" \"\${_bin}/tarvolend\" SYMBOLIC)
  ")
endif()

set(CPACK_PACKAGE_NAME tarvolend)
set(CPACK_PACKAGE_VENDOR Tarvolend)
set(CPACK_PACKAGE_CONTACT "Tarvolend developers <tarvolend@invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Audit and repair a collection of DOS-era ZIP files against a DAT catalogue")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvolend checks a folder of ZIPs, one title each, against a DAT catalogue: every ZIP and every\n\
file inside it gets a coloured verdict (perfect, misnamed, missing or extra files, unknown).\n\
It renames and repairs ZIPs, writes DAT files and checks names against a naming convention.\n\
Batch modes (-audit, -makedat, -checkname) run without a display.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Libraries the program links come from dpkg-shlibdeps; Qt's platform plugins are
# loaded at run time, so the window needs them declared by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# So are the ODBC driver plugin and the SQLite ODBC driver of the collection database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-odbc, unixodbc, libsqliteodbc")
if(TARVOLEND_GUI)
  string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ")
endif()
include(CPack)

if(TARVOLEND_TESTS AND NOT WIN32)
  find_program(DPKG_DEB dpkg-deb)
  if(DPKG_DEB)
    add_test(NAME Package.InstallsIntoAnEmptyRootAndRuns
             COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DDPKG_DEB=${DPKG_DEB}
                     -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${PROJECT_BINARY_DIR}/package-test
                     -DGUI=${TARVOLEND_GUI} -P ${PROJECT_SOURCE_DIR}/cmake/PackageTest.cmake)
    set_tests_properties(Package.InstallsIntoAnEmptyRootAndRuns PROPERTIES TIMEOUT 600)
  endif()
endif()
