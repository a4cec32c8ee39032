# libsodium as the imported target `sodium`, the same name on both builds:
#   find_package(Sodium REQUIRED)  then  target_link_libraries(<target> PRIVATE sodium)
# Linux: Debian's libsodium-dev through pkg-config. Windows: the static library that
# scripts/build-win-deps built into PELQ_WIN_DEPS (its headers need SODIUM_STATIC).
if(TARGET sodium)
  set(Sodium_FOUND TRUE)
  return()
endif()
include(FindPackageHandleStandardArgs)
if(WIN32)
  find_path(SODIUM_INCLUDE_DIR sodium.h PATH_SUFFIXES include)
  find_library(SODIUM_LIBRARY NAMES libsodium.a sodium)
  find_package_handle_standard_args(Sodium DEFAULT_MSG SODIUM_LIBRARY SODIUM_INCLUDE_DIR)
  if(Sodium_FOUND)
    add_library(sodium STATIC IMPORTED GLOBAL)
    set_target_properties(sodium PROPERTIES
      IMPORTED_LOCATION "${SODIUM_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${SODIUM_INCLUDE_DIR}"
      INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
      INTERFACE_LINK_LIBRARIES advapi32)
  endif()
else()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(PELQ_SODIUM QUIET IMPORTED_TARGET GLOBAL libsodium)
  endif()
  find_package_handle_standard_args(Sodium DEFAULT_MSG PELQ_SODIUM_FOUND)
  if(Sodium_FOUND)
    add_library(sodium INTERFACE IMPORTED GLOBAL)
    set_target_properties(sodium PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::PELQ_SODIUM)
  endif()
endif()
