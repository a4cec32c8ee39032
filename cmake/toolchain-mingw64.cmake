# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads, so std::thread
# and std::mutex work). Binaries are linked statically and need no DLL beside them.
# PELQ_WIN_DEPS names the folder scripts/build-win-deps filled (OpenCV, Tcl/Tk, libzip,
# libsodium); find_package looks there as well as in the compiler's own tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELQ_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELQ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELQ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PELQ_MINGW_PREFIX}-windres)

if(NOT PELQ_WIN_DEPS AND DEFINED ENV{PELQ_WIN_DEPS})
  set(PELQ_WIN_DEPS "$ENV{PELQ_WIN_DEPS}")
endif()
# try_compile projects see the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELQ_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${PELQ_MINGW_PREFIX} ${PELQ_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The static zlib, never the import library of zlib1.dll that FindZLIB would pick.
set(ZLIB_LIBRARY /usr/${PELQ_MINGW_PREFIX}/lib/libz.a CACHE FILEPATH "Static zlib")
set(ZLIB_INCLUDE_DIR /usr/${PELQ_MINGW_PREFIX}/include CACHE PATH "zlib headers")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
