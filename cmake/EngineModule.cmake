# engine_add_module(<target> [OWN_HEADERS_ONLY] SOURCES ...): one object target of the engine
# library for the calling folder. Its folder becomes a public header folder of the SDK (installed
# flat under include/engine); every engine header folder is visible to every module, since the
# engine's classes refer to each other across subsystems, but host libraries stay private to the
# host layer. OWN_HEADERS_ONLY is for the host layer, the lowest: it sees its own headers and
# nothing of the engine above it.
set_property(GLOBAL PROPERTY ENGINE_PUBLIC_INCLUDE_DIRS "")
set_property(GLOBAL PROPERTY ENGINE_OBJECT_TARGETS "")
set_property(GLOBAL PROPERTY ENGINE_HOST_LIBRARIES "")

function(engine_public_headers dir)
  set_property(GLOBAL APPEND PROPERTY ENGINE_PUBLIC_INCLUDE_DIRS "${dir}")
endfunction()

function(engine_add_module target)
  cmake_parse_arguments(M "OWN_HEADERS_ONLY" "" "SOURCES;HEADER_DIRS" ${ARGN})
  if(NOT M_HEADER_DIRS)
    set(M_HEADER_DIRS "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  foreach(d IN LISTS M_HEADER_DIRS)
    engine_public_headers("${d}")
  endforeach()
  if(NOT M_SOURCES)
    return()  # a folder whose classes have not landed yet
  endif()
  add_library(${target} OBJECT ${M_SOURCES})
  set_property(GLOBAL APPEND PROPERTY ENGINE_OBJECT_TARGETS ${target})
  engine_set_warnings(${target})
  if(M_OWN_HEADERS_ONLY)
    target_include_directories(${target} PRIVATE ${M_HEADER_DIRS})
  else()
    # Resolved at generate time, so modules added later are visible too.
    target_include_directories(${target} PRIVATE
      "$<TARGET_PROPERTY:engine,INTERFACE_INCLUDE_DIRECTORIES>")
  endif()
  target_compile_definitions(${target} PRIVATE $<$<CONFIG:Debug>:ENGINE_DEBUG=1>)
  engine_module_precompiled_headers(${target})
endfunction()

# The standard headers the engine's files use most, precompiled once and shared by every module
# (they all compile with the same flags).
function(engine_module_precompiled_headers target)
  engine_share_precompiled_headers(${target} modules
    <algorithm> <cmath> <cstdio> <cstdlib> <cstring> <functional> <map> <memory> <string> <vector>)
endfunction()
