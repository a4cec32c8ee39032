# Tcl/Tk with the variables of CMake's own FindTCL (TCL_LIBRARY, TK_LIBRARY, TCL_INCLUDE_PATH,
# TK_INCLUDE_PATH, TCL_FOUND, TK_FOUND), so modules link Tk the same way on both builds.
# Linux: CMake's module as it stands. Windows: the static Tcl/Tk 8.6 that scripts/build-win-deps
# built into PELQ_WIN_DEPS; the two variables then name imported targets that carry the static
# build's define and the system libraries Tcl and Tk call.
if(NOT WIN32)
  include(${CMAKE_ROOT}/Modules/FindTCL.cmake)
  return()
endif()

find_path(TCL_INCLUDE_PATH tcl.h PATH_SUFFIXES include)
find_path(TK_INCLUDE_PATH tk.h PATH_SUFFIXES include)
find_library(PELQ_TCL_STATIC NAMES tcl86 tcl86t tcl86s tcl86ts)
find_library(PELQ_TCL_STUB NAMES tclstub86)
find_library(PELQ_TK_STATIC NAMES tk86 tk86t tk86s tk86ts)
find_library(PELQ_TK_STUB NAMES tkstub86)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(TCL DEFAULT_MSG
  PELQ_TCL_STATIC PELQ_TCL_STUB PELQ_TK_STATIC PELQ_TK_STUB TCL_INCLUDE_PATH TK_INCLUDE_PATH)
if(NOT TCL_FOUND)
  return()
endif()

if(NOT TARGET pelq_win_tcl)
  add_library(pelq_win_tcl STATIC IMPORTED GLOBAL)
  set_target_properties(pelq_win_tcl PROPERTIES
    IMPORTED_LOCATION "${PELQ_TCL_STATIC}"
    INTERFACE_INCLUDE_DIRECTORIES "${TCL_INCLUDE_PATH}"
    INTERFACE_COMPILE_DEFINITIONS STATIC_BUILD
    INTERFACE_LINK_LIBRARIES "${PELQ_TCL_STUB};netapi32;userenv;ws2_32;advapi32;user32;kernel32")
  add_library(pelq_win_tk STATIC IMPORTED GLOBAL)
  # Static Tk still goes through the stub tables.
  set_target_properties(pelq_win_tk PROPERTIES
    IMPORTED_LOCATION "${PELQ_TK_STATIC}"
    INTERFACE_INCLUDE_DIRECTORIES "${TK_INCLUDE_PATH}"
    INTERFACE_LINK_LIBRARIES
      "${PELQ_TK_STUB};pelq_win_tcl;gdi32;comdlg32;imm32;comctl32;shell32;uuid;ole32;oleaut32")
endif()
set(TCL_LIBRARY pelq_win_tcl)
set(TK_LIBRARY pelq_win_tk)
set(TK_FOUND TRUE)
set(TCLTK_FOUND TRUE)
# Tk's cursors and dialogs, compiled into the program's resources (see src/program).
get_filename_component(_pelq_tk_root "${TK_INCLUDE_PATH}" DIRECTORY)
set(PELQ_TK_RESOURCES "${_pelq_tk_root}/share/tk-rc")
