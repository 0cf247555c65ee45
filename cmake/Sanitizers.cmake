# ENGINE_SANITIZE builds everything, tests included, with ASan and UBSan; any report fails the run.
if(ENGINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The sanitizers' default options (abort on a report, halt on undefined behaviour, the leak
# suppressions of tests/lsan.supp) compiled into every program of a sanitized build (ENGINE_SANITIZE
# or ENGINE_FUZZ), so that a program run by hand needs no ASAN_OPTIONS, LSAN_OPTIONS or
# UBSAN_OPTIONS. Only executables take them: the installed library stays free of them, and a
# build without the sanitizers has none.
function(engine_sanitizer_defaults_source out)
  set(supp "${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  file(READ "${supp}" ENGINE_LSAN_SUPPRESSIONS)
  if(ENGINE_LSAN_SUPPRESSIONS MATCHES "\\)engine_supp\"")
    message(FATAL_ERROR "${supp} holds the text that ends the string it is compiled into")
  endif()
  # An edit of the suppressions configures the build again, which writes the source again.
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${supp}")
  set(source "${PROJECT_BINARY_DIR}/generated/SanitizerDefaults.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp.in" "${source}" @ONLY)
  set(${out} "${source}" PARENT_SCOPE)
endfunction()

# Every executable target in <dir> and the folders below it.
function(engine_executables_below dir out)
  set(found "")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    engine_executables_below("${subdir}" below)
    list(APPEND found ${below})
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Called at the end of the top folder's CMakeLists.txt, when every program is known. The options
# are compiled once; each program links the object itself (from a static library the linker would
# take a hook only with an object pulled in for something else: the runtime's own weak default
# already answers the call).
function(engine_link_sanitizer_defaults)
  if(NOT ENGINE_SANITIZE AND NOT ENGINE_FUZZ)
    return()
  endif()
  engine_sanitizer_defaults_source(source)
  add_library(engine_sanitizer_defaults OBJECT "${source}")
  engine_set_warnings(engine_sanitizer_defaults)
  engine_executables_below("${PROJECT_SOURCE_DIR}" programs)
  foreach(program IN LISTS programs)
    target_sources(${program} PRIVATE $<TARGET_OBJECTS:engine_sanitizer_defaults>)
  endforeach()
endfunction()
