# libzip as the target `libzip::zip`, the same name on both builds:
#   find_package(libzip REQUIRED)  then  target_link_libraries(<target> PRIVATE libzip::zip)
# Linux: Debian's libzip-dev through pkg-config (its CMake package also names the zip tools,
# which Debian ships apart, and fails without them). Windows: the static library that
# scripts/build-win-deps built into PELQ_WIN_DEPS, through its own CMake package.
if(TARGET libzip::zip)
  set(libzip_FOUND TRUE)
  return()
endif()
include(FindPackageHandleStandardArgs)
if(WIN32)
  # The static library's package names zlib's target without looking for it.
  find_package(ZLIB REQUIRED)
  find_package(libzip CONFIG QUIET)
  find_package_handle_standard_args(libzip CONFIG_MODE)
else()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(PELQ_LIBZIP QUIET IMPORTED_TARGET GLOBAL libzip)
  endif()
  find_package_handle_standard_args(libzip DEFAULT_MSG PELQ_LIBZIP_FOUND)
  if(libzip_FOUND)
    add_library(libzip::zip INTERFACE IMPORTED GLOBAL)
    set_target_properties(libzip::zip PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::PELQ_LIBZIP)
  endif()
endif()
