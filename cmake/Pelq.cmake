# Helpers that keep every module's build file a few lines long.

# Every folder under src/ that has a build file is a module; PELQ_MODULES narrows the list.
function(pelq_selected_modules out)
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/*)
  set(all "")
  foreach(c IN LISTS children)
    if(EXISTS ${CMAKE_SOURCE_DIR}/src/${c}/CMakeLists.txt)
      list(APPEND all ${c})
    endif()
  endforeach()
  list(SORT all)
  string(REPLACE "," ";" wanted "${PELQ_MODULES}")
  if(wanted)
    set(picked "")
    foreach(w IN LISTS wanted)
      if(NOT w IN_LIST all)
        message(FATAL_ERROR "unknown module '${w}' in PELQ_MODULES")
      endif()
      list(APPEND picked ${w})
    endforeach()
    set(all ${picked})
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# pelq_library(<target> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Headers are included as "<module>/<file>.h" from src/.
function(pelq_library target)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# pelq_interface_library(<target> HEADERS ... [DEPS ...])
# A library of headers alone. They are listed so that the layering test knows whose they are;
# DEPS are what they include.
function(pelq_interface_library target)
  cmake_parse_arguments(A "" "" "HEADERS;DEPS" ${ARGN})
  add_library(${target} INTERFACE ${A_HEADERS})
  target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} INTERFACE ${A_DEPS})
endfunction()

# pelq_test(<target> SOURCES ... DEPS ... [LABELS ...] [SERIAL])
# Tests are listed when ctest runs, so building needs no display. SERIAL keeps the target's
# test cases from running beside any other test (those that move the X focus or pointer).
function(pelq_test target)
  cmake_parse_arguments(A "SERIAL" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    PELQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PELQ_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # An empty value would be lost on its way into the generated test script and shift the
  # rest, so only properties that have one are passed.
  set(props "")
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(A_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# pelq_bench(<target> SOURCES ... DEPS ...)
function(pelq_bench target)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
