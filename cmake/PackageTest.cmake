# Builds the Debian package of BUILD_DIR, unpacks it into an empty root with
# dpkg-deb -x and runs the program from there, as a fresh install would.
#   cmake -DCPACK=<cpack> -DDPKG_DEB=<dpkg-deb> -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DGUI=ON|OFF
#         -P PackageTest.cmake

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(run_rc "${rc}" PARENT_SCOPE)
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/root" "${WORK_DIR}/config" "${WORK_DIR}/tmp" "${WORK_DIR}/zips")

run("${CPACK}" -G DEB -B "${WORK_DIR}/out" --config "${BUILD_DIR}/CPackConfig.cmake")
if(NOT run_rc EQUAL 0)
  fail("cpack failed (${run_rc}):\n${run_out}\n${run_err}")
endif()
file(GLOB debs "${WORK_DIR}/out/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  fail("expected one package, found: ${debs}")
endif()

# The declared dependencies: the libraries the program links, and the window's platform plugins.
run("${DPKG_DEB}" -f "${debs}" Depends)
set(wanted libqt6core6 zlib1g liblzma5 libzstd1)
if(GUI)
  list(APPEND wanted libqt6widgets6 qt6-qpa-plugins)
endif()
foreach(package IN LISTS wanted)
  if(NOT run_out MATCHES "${package}")
    fail("Depends lacks ${package}: ${run_out}")
  endif()
endforeach()

run("${DPKG_DEB}" -x "${debs}" "${WORK_DIR}/root")
if(NOT run_rc EQUAL 0)
  fail("dpkg-deb -x failed: ${run_err}")
endif()
set(root "${WORK_DIR}/root")
set(files usr/bin/tarvolend usr/lib/tarvolend/tarvolend usr/lib/tarvolend/TLignore.ini)
if(GUI)
  list(APPEND files usr/lib/tarvolend/tarvolend-window.so usr/share/applications/tarvolend.desktop usr/share/icons/hicolor/scalable/apps/tarvolend.svg
       usr/share/icons/hicolor/64x64/apps/tarvolend.png)
endif()
foreach(file IN LISTS files)
  if(NOT EXISTS "${root}/${file}")
    fail("the package lacks /${file}")
  endif()
endforeach()
if(NOT IS_SYMLINK "${root}/usr/bin/tarvolend")
  fail("/usr/bin/tarvolend is not a link to the program's folder")
endif()

# A settings folder and a temporary folder of its own: the program empties its workspace at start.
set(env "${CMAKE_COMMAND}" -E env "XDG_CONFIG_HOME=${WORK_DIR}/config" "TMPDIR=${WORK_DIR}/tmp")
run(${env} "${root}/usr/bin/tarvolend" -?)
if(NOT run_rc EQUAL 0 OR NOT run_out MATCHES "Tarvolend command line arguments:")
  fail("tarvolend -? from the package (${run_rc}):\n${run_out}\n${run_err}")
endif()

# Started through the link, the program still reads the ignore list beside itself: an audit
# against an empty catalogue says nothing at all.
file(WRITE "${WORK_DIR}/empty.dat" "Tarvolend (\n\tName:Empty\n)\n")
run(${env} "${root}/usr/bin/tarvolend" -audit "${WORK_DIR}/empty.dat" "${WORK_DIR}/zips" -quietmode)
if(NOT run_rc EQUAL 0 OR NOT run_err STREQUAL "")
  fail("tarvolend -audit from the package (${run_rc}):\n${run_out}\n${run_err}")
endif()
message(STATUS "${debs} installs and runs")
