# What the Windows build takes from the host as it stands: nlohmann/json is headers only, so
# the host's copy serves (only its own folder, never the rest of /usr/include). Everything
# compiled comes from scripts/build-win-deps (see cmake/toolchain-mingw64.cmake).
set(_pelq_json_stage ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_pelq_json_stage})
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann/json headers not found (nlohmann-json3-dev)")
endif()
file(CREATE_LINK /usr/include/nlohmann ${_pelq_json_stage}/nlohmann SYMBOLIC)
file(WRITE ${CMAKE_BINARY_DIR}/host-packages/nlohmann_jsonConfig.cmake
  "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
  "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)\n"
  "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
  "    INTERFACE_INCLUDE_DIRECTORIES \"${_pelq_json_stage}\")\n"
  "endif()\n")
set(nlohmann_json_DIR ${CMAKE_BINARY_DIR}/host-packages CACHE PATH "nlohmann/json for the Windows build" FORCE)

if(NOT PELQ_WIN_DEPS OR NOT EXISTS "${PELQ_WIN_DEPS}/lib/cmake/opencv4/OpenCVConfig.cmake")
  message(FATAL_ERROR "PELQ_WIN_DEPS ('${PELQ_WIN_DEPS}') holds no Windows libraries: run "
                      "scripts/build-win-deps and pass the folder it prints")
endif()
