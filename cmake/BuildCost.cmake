# What a whole build costs in processor time. CI builds everything from nothing (the sanitizer
# build, then the fuzz build), possibly on two cores and without a compiler cache, so these
# choices are measured on cold builds; scripts/test.sh turns on the ones a developer may not want.

# Line tables only (-g1): file, line and function names, which is all the sanitizers' stack traces
# and the leak suppressions read. Full debug information (variables, types) roughly doubles the
# code generation of a test file under the sanitizers and makes every link much bigger.
# Off by default: a developer's own Debug build keeps what a debugger needs.
option(ENGINE_LINE_TABLES_ONLY "Debug information limited to line tables (what sanitizer reports use)" OFF)
if(ENGINE_LINE_TABLES_ONLY)
  add_compile_options(-g1)
endif()

# lld links the big test programs (sanitizers, debug information, the whole engine) several
# times faster than the default linker. Used where it is installed (scripts/setup.sh installs it).
find_program(ENGINE_LLD ld.lld)
include(CheckLinkerFlag)
if(ENGINE_LLD)
  check_linker_flag(CXX -fuse-ld=lld ENGINE_CXX_LINKS_WITH_LLD)
endif()
option(ENGINE_USE_LLD "Link with lld" ${ENGINE_CXX_LINKS_WITH_LLD})
if(ENGINE_USE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The compiler cache may reuse compilations that use a precompiled header only when it is told
# that the header's macros and time stamps cannot change the result (CMake writes the header
# itself, and nothing in it uses __DATE__ or __TIME__).
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(ENGINE_CCACHE_LAUNCHER env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ENGINE_CCACHE_LAUNCHER})
  set(CMAKE_C_COMPILER_LAUNCHER ${ENGINE_CCACHE_LAUNCHER})
endif()

# Precompiled headers shared by a group of targets that all compile with the same flags: the first
# target of the group precompiles the headers, every later one reuses that header. Only with clang:
# there the precompiled form loads in a moment and takes about a third off a file's compile; gcc's
# is several times larger and costs about as much to load as it saves. Each file still includes
# what it uses: the shared headers would hide a missing include from a clang build, so the test
# gxx_syntax compiles every file again under g++, where there are none.
function(engine_share_precompiled_headers target group)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  get_property(donor GLOBAL PROPERTY ENGINE_PCH_DONOR_${group})
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY ENGINE_PCH_DONOR_${group} ${target})
  endif()
endfunction()
