# Windows: the programs' icon and version resource, and what the installer lays into
# Program Files\Darvel beside the three programs: the Qt and library DLLs they load, Qt's
# plugins and Persian translations, and qt.conf, which points Qt at them. Everything comes from
# the prepared folder of cmake/mingw-w64.cmake and from Debian's MinGW-w64.
set(win "${CMAKE_BINARY_DIR}/windows")
file(MAKE_DIRECTORY "${win}")

# The icon: the program's SVG drawn at the sizes Windows asks for, in one .ico.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)
set(icon_pngs)
foreach(size 16 24 32 48 64 256)
    list(APPEND icon_pngs "${win}/darvel-${size}.png")
endforeach()
add_custom_command(OUTPUT "${win}/darvel.ico"
    COMMAND ${CMAKE_COMMAND} -E env sh -c "for s in 16 24 32 48 64 256; do '${RSVG_CONVERT}' -w $s -h $s -o '${win}/darvel-'$s'.png' '${CMAKE_SOURCE_DIR}/resources/desktop/darvel.svg' || exit 1; done"
    COMMAND "${ICOTOOL}" -c -o "${win}/darvel.ico" ${icon_pngs}
    DEPENDS "${CMAKE_SOURCE_DIR}/resources/desktop/darvel.svg"
    VERBATIM)
add_custom_target(darvel_windows_icon DEPENDS "${win}/darvel.ico")

# One resource script a program: its icon and its version, shown in Explorer's properties.
function(darvel_windows_resource target description)
    set(DARVEL_RC_DESCRIPTION "${description}")
    set(DARVEL_RC_FILE "${target}.exe")
    configure_file("${CMAKE_SOURCE_DIR}/tools/windows/program.rc.in" "${win}/${target}.rc" @ONLY)
    target_sources(${target} PRIVATE "${win}/${target}.rc")
    add_dependencies(${target} darvel_windows_icon)
    # A window program, not a console one; main() stays the entry point.
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
darvel_windows_resource(Darvel "Darvel")
darvel_windows_resource(logostore "Darvel logo tool")
darvel_windows_resource(Darvelshupdate "Darvel updater")

install(TARGETS Darvel logostore Darvelshupdate RUNTIME DESTINATION .)
if(TARGET darvel_reports)
    install(TARGETS darvel_reports LIBRARY DESTINATION modules RUNTIME DESTINATION modules)
endif()

# The DLLs the programs and the module load, found where the prepared folder and MinGW-w64
# keep them.
set(qt "${DARVEL_WINDOWS_PREFIX}/qt")
set(runtime_dlls)
foreach(module Core Gui Widgets Sql Network PrintSupport)
    list(APPEND runtime_dlls "${qt}/bin/Qt6${module}.dll")
endforeach()
foreach(dll zlib1.dll libsqlite3-0.dll libpq.dll libsodium-23.dll libxlsxwriter.dll libqrencode.dll)
    find_file(dll_${dll} ${dll} PATHS "${DARVEL_WINDOWS_PREFIX}/bin" "${DARVEL_WINDOWS_PREFIX}/lib" NO_DEFAULT_PATH)
    if(dll_${dll})
        list(APPEND runtime_dlls "${dll_${dll}}")
    endif()
endforeach()
# The compiler's own runtime (C++ library, unwinder, threads), from Debian's MinGW-w64.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
    OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(winpthread libwinpthread-1.dll PATHS /usr/${DARVEL_WINDOWS_TRIPLET}/lib NO_DEFAULT_PATH REQUIRED)
list(APPEND runtime_dlls "${stdcxx}" "${libgcc}" "${winpthread}")
set(DARVEL_WINDOWS_RUNTIME_DLLS "${runtime_dlls}" CACHE INTERNAL "DLLs the Windows programs load")
# The folders holding them, for running the programs and tests under Wine from the build tree.
set(dll_dirs "${qt}/bin")
foreach(dll ${runtime_dlls})
    get_filename_component(dir "${dll}" DIRECTORY)
    list(APPEND dll_dirs "${dir}")
endforeach()
list(REMOVE_DUPLICATES dll_dirs)
# One Linux path a line, read by tools/windows/check for WINEPATH.
list(JOIN dll_dirs "\n" dll_lines)
file(WRITE "${win}/dll-folders" "${dll_lines}\n")
install(FILES ${runtime_dlls} DESTINATION .)

# Qt's plugins: the Windows platform and style, the two SQL drivers, Schannel for TLS, and
# the picture formats the logo tool opens.
set(plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll sqldrivers/qsqlite.dll sqldrivers/qsqlpsql.dll
    tls/qschannelbackend.dll imageformats/qgif.dll imageformats/qico.dll imageformats/qjpeg.dll)
foreach(plugin ${plugins})
    get_filename_component(dir "${plugin}" DIRECTORY)
    install(FILES "${qt}/plugins/${plugin}" DESTINATION "plugins/${dir}")
endforeach()

# Qt's own dialogs in Persian: the same .qm files Debian's qt6-translations-l10n ships.
set(DARVEL_QT_TRANSLATIONS_DIR "/usr/share/qt6/translations" CACHE PATH "Folder holding qtbase_fa.qm")
foreach(qm qt_fa.qm qtbase_fa.qm)
    if(EXISTS "${DARVEL_QT_TRANSLATIONS_DIR}/${qm}")
        install(FILES "${DARVEL_QT_TRANSLATIONS_DIR}/${qm}" DESTINATION translations)
    endif()
endforeach()
file(WRITE "${win}/qt.conf" "[Paths]\nPlugins = plugins\nTranslations = translations\n")
install(FILES "${win}/qt.conf" DESTINATION .)
