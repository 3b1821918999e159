# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads, which Qt needs),
# against the Qt and libraries that tools/windows/prepare builds from Debian's source packages.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The prepared folder is DARVEL_WINDOWS_PREFIX, else $DARVEL_WINDOWS_CACHE/mingw64, else
# ~/.cache/darvel-windows/mingw64. Programs (moc, rcc, the compilers) come from the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DARVEL_WINDOWS_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${DARVEL_WINDOWS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DARVEL_WINDOWS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DARVEL_WINDOWS_TRIPLET}-windres)
set(CMAKE_AR ${DARVEL_WINDOWS_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${DARVEL_WINDOWS_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT DARVEL_WINDOWS_PREFIX)
    if(DEFINED ENV{DARVEL_WINDOWS_PREFIX})
        set(DARVEL_WINDOWS_PREFIX "$ENV{DARVEL_WINDOWS_PREFIX}")
    elseif(DEFINED ENV{DARVEL_WINDOWS_CACHE})
        set(DARVEL_WINDOWS_PREFIX "$ENV{DARVEL_WINDOWS_CACHE}/mingw64")
    else()
        set(DARVEL_WINDOWS_PREFIX "$ENV{HOME}/.cache/darvel-windows/mingw64")
    endif()
endif()
# try_compile projects read this file again: hand them the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DARVEL_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH "${DARVEL_WINDOWS_PREFIX}" "${DARVEL_WINDOWS_PREFIX}/qt" /usr/${DARVEL_WINDOWS_TRIPLET})
set(CMAKE_PREFIX_PATH "${DARVEL_WINDOWS_PREFIX}/qt" "${DARVEL_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's build tools (moc, rcc, uic) are the host's, from Debian's own Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config reads only the prepared folder's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${DARVEL_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The tests run under Wine (tools/windows/check gives it its prefix and the DLLs' folders).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
