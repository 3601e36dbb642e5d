# Installs the build into PREFIX as a user would and checks what a desktop needs to open a
# .vxf with a double-click. Run by ctest (test "desktop_install").
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/vexa bin/vexa-cli bin/lotexa bin/kel2db bin/vexa-import share/applications/lotexa.desktop
        share/applications/kel2db.desktop share/vexa/guia/index.html
        share/vexa/guia/img/grupo-comparacion.png share/applications/vexa.desktop
        share/mime/packages/vexa.xml share/icons/hicolor/scalable/apps/vexa.svg)
    if(NOT EXISTS ${PREFIX}/${f})
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()
file(READ ${PREFIX}/share/applications/vexa.desktop desktop)
foreach(line "Exec=vexa %f" "MimeType=application/x-vexa-workspace;")
    string(FIND "${desktop}" "${line}" at)
    if(at LESS 0)
        message(FATAL_ERROR "vexa.desktop lacks ${line}")
    endif()
endforeach()
# The file-type database built from the installed type maps *.vxf to it.
if(NOT EXISTS ${PREFIX}/share/mime/globs2)
    message(FATAL_ERROR "the MIME database was not updated (update-mime-database)")
endif()
file(READ ${PREFIX}/share/mime/globs2 globs)
string(FIND "${globs}" "application/x-vexa-workspace:*.vxf" at)
if(at LESS 0)
    message(FATAL_ERROR "*.vxf is not application/x-vexa-workspace in the MIME database")
endif()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} ${PREFIX}/share/applications/vexa.desktop
        ${PREFIX}/share/applications/lotexa.desktop ${PREFIX}/share/applications/kel2db.desktop
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate: ${out}")
    endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "desktop install ok")
