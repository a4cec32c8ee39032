# What tests/layering/check_layering.py reads: every pelq_ library and program defined under
# src/, with its module (the folder under src/ it is defined in), its sources and its direct
# links, the public ones apart. Written at generation time, so that links named through
# generator expressions ($<TARGET_NAME_IF_EXISTS:...>) come out as the build sees them.

# The targets defined in `dir` and every folder below it.
function(_pelq_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _pelq_targets_below(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A JSON array of the list's items as strings. An item may hold a generator expression that
# yields a list: the reader splits items on ";".
function(_pelq_json_strings out)
  set(items "")
  foreach(item IN LISTS ARGN)
    # A link made from another folder than the target's is recorded between ::@ markers.
    if(item MATCHES "^::@")
      continue()
    endif()
    string(REPLACE "\\" "\\\\" item "${item}")
    string(REPLACE "\"" "\\\"" item "${item}")
    list(APPEND items "\"${item}\"")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

# pelq_write_layering(<output file>): call once, after every module is added.
function(pelq_write_layering output)
  _pelq_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(body "")
  set(sep "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    string(FIND "${dir}/" "${CMAKE_SOURCE_DIR}/src/" at)
    if(NOT at EQUAL 0 OR NOT (type STREQUAL "EXECUTABLE" OR (t MATCHES "^pelq_" AND type MATCHES "_LIBRARY$")))
      continue()
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${dir})
    string(REGEX REPLACE "/.*" "" module "${rel}")

    get_target_property(sources ${t} SOURCES)
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(NOT sources)
      set(sources "")
    endif()
    if(NOT interface)
      set(interface "")
    endif()
    # A static library's private links reach its users only as $<LINK_ONLY:...>: the rest of
    # its interface links are its public ones (a library named by its file path is never
    # wrapped so, and reads as public either way).
    set(public "")
    foreach(l IN LISTS interface)
      if(NOT l MATCHES "^\\$<LINK_ONLY:")
        list(APPEND public "${l}")
      endif()
    endforeach()
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(links ${public})
    else()
      get_target_property(links ${t} LINK_LIBRARIES)
      if(NOT links)
        set(links "")
      endif()
    endif()

    _pelq_json_strings(sources_json ${sources})
    _pelq_json_strings(links_json ${links})
    _pelq_json_strings(public_json ${public})
    string(APPEND body "${sep}"
      "  {\"name\": \"${t}\", \"type\": \"${type}\", \"module\": \"${module}\",\n   \"source_dir\": \"${dir}\",\n   \"sources\": ${sources_json},\n   \"links\": ${links_json},\n   \"public\": ${public_json}}")
    set(sep ",\n")
  endforeach()
  file(GENERATE OUTPUT ${output}
    CONTENT "{\"source_root\": \"${CMAKE_SOURCE_DIR}/src\",\n \"libraries\": [\n${body}\n]}\n")
endfunction()
