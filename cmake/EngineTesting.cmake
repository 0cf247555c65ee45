# engine_add_test_suite(<name> SOURCES ... [LIBS ...] [LABELS ...]): one GoogleTest program,
# registered with CTest as one test that runs all of its cases in one process. Starting a process
# per case (with the sanitizers and a GL driver to load each time) cost far more than the cases.
# Run one case with `<program> --gtest_filter=Suite.Case`.
find_package(GTest REQUIRED)

# Every test that draws does so through Mesa's software rasteriser. Its worker threads (one per
# core by default) shorten one program's frames but cost more processor time in all: the workers
# hand each frame's tiles back and forth, and ctest already runs one test per core. Drawing on the
# program's own thread (LP_NUM_THREADS=0) gives the same pixels for about a fifth less processor
# time, so the whole suite ends sooner on a machine that runs it in parallel. Tests add this to
# their ENVIRONMENT; a test that measures the rasteriser's threads sets its own count.
set(ENGINE_TEST_RASTERISER "LP_NUM_THREADS=0")

# engine_test_costs(<test> <seconds> [<test> <seconds>...]): the processor seconds a test takes,
# about, under the sanitizers. ctest starts the costliest tests first when it has no timings of
# its own (a clean clone); otherwise one of them may start last and run alone at the end of a
# parallel run on a small machine. Call it in the folder that registers the tests.
function(engine_test_costs)
  set(rest ${ARGN})
  while(rest)
    list(POP_FRONT rest name cost)
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endwhile()
endfunction()

# gtest and gmock are most of what a test file parses: they are precompiled once (with the standard
# headers the tests use most) and shared by every test program, since all of them compile with the
# same flags.
function(engine_test_precompiled_headers target)
  engine_share_precompiled_headers(${target} tests
    <gmock/gmock.h> <gtest/gtest.h>
    <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map> <memory> <string> <vector>)
endfunction()

function(engine_add_test_suite name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  engine_set_warnings(${name})
  engine_test_precompiled_headers(${name})
  target_link_libraries(${name} PRIVATE engine_test_support ${T_LIBS} GTest::gmock GTest::gtest)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no
           WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(${name} PROPERTIES
    LABELS "unit;${T_LABELS}"
    TIMEOUT 900
    ENVIRONMENT "ENGINE_HEADLESS=1;ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy;${ENGINE_TEST_RASTERISER}")
endfunction()

# engine_add_command_test(<name> EXPECT_EXIT <status> FIRST_LINE <regex> [LABELS ...] COMMAND <program> <args>...)
# A program or tool run once as a user would (cmake/expect_exit.sh): it must exit with the status
# given, the first line of its output (standard output and error together) must match the pattern,
# and it must end within two minutes.
function(engine_add_command_test name)
  cmake_parse_arguments(C "" "EXPECT_EXIT;FIRST_LINE" "LABELS;COMMAND" ${ARGN})
  add_test(NAME ${name}
           COMMAND bash "${PROJECT_SOURCE_DIR}/cmake/expect_exit.sh" "${C_EXPECT_EXIT}" "${C_FIRST_LINE}" ${C_COMMAND}
           WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(${name} PROPERTIES
    LABELS "unit;${C_LABELS}"
    TIMEOUT 120
    ENVIRONMENT "ENGINE_HEADLESS=1;ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy;${ENGINE_TEST_RASTERISER}")
endfunction()

# engine_add_e2e_test(<name> SCRIPT <file> [THEN <file>... [CLOSED_FOR <seconds>]
#                     [THEN_SERVICES_CONFIG <file>...]] [DEVICE phone|phone-tall|pad]
#                     [SERVICES_CONFIG <file>] [DATA <folder>] [ARGS <extra program args>...])
# One whole run of the game program driven by a script (see tests/e2e/README.md), labelled "e2e":
# headless, on the virtual clock, with the seed 1 (a later --seed in ARGS wins), the bundle of this
# build, and a fresh data folder, journal and screenshots folder under
# <build>/<folder of the caller>/e2e/<name>/. It passes when the program exits with status 0.
# THEN starts the program again once per further script, on the same data folder and journal (a
# restart that keeps the player's state); each later run's clock goes on from where the previous
# one ended, CLOSED_FOR seconds later (default 0: the program stayed closed for under a second).
# THEN_SERVICES_CONFIG gives the later runs, one file each, services that answer otherwise than
# at the first run's (an offer-wall account started again while the game was closed).
# DATA plants the files of a folder in the fresh data folder before the first run: a player's
# state left by an earlier version, or damaged, that no script can write.
function(engine_add_e2e_test name)
  engine_add_program_e2e_test(${name} PROGRAM game ${ARGN})
endfunction()

# engine_add_program_e2e_test(<name> PROGRAM <target> SCRIPT <file> [THEN <file>... [CLOSED_FOR <s>]
#                             [THEN_SERVICES_CONFIG <file>...]]
#                             [DEVICE ...] [SERVICES_CONFIG ...] [DATA <folder>] [EXPECT_EXIT <status>]
#                             [EXPECT_OUTPUT <regex>] [FIRST_LINE <regex>] [NO_STATE] [QUIET] [WINDOW]
#                             [ARGS ...])
# The same with another program built on the game program (a test program with its own
# application object), an expected exit status other than 0, a pattern that its standard output
# and error must contain, one that the first line of its output must match, and (NO_STATE) the
# check that nothing was written to the data folder. The program runs with -v (the whole log on
# its output) unless QUIET, which runs it as a player would: warnings only, the log in a file.
# WINDOW runs the program in a real window under a virtual X server started by the test itself
# (labels "window" and "e2e"; skipped, and reported so, where xvfb-run is missing).
function(engine_add_program_e2e_test name)
  cmake_parse_arguments(E "NO_STATE;WINDOW;QUIET" "PROGRAM;SCRIPT;DEVICE;SERVICES_CONFIG;DATA;EXPECT_EXIT;EXPECT_OUTPUT;FIRST_LINE;CLOSED_FOR"
                        "ARGS;THEN;THEN_SERVICES_CONFIG" ${ARGN})
  if(NOT E_PROGRAM)
    message(FATAL_ERROR "engine_add_program_e2e_test(${name}): PROGRAM is required")
  endif()
  if(NOT E_EXPECT_EXIT)
    set(E_EXPECT_EXIT 0)
  endif()
  set(work "${CMAKE_CURRENT_BINARY_DIR}/e2e/${name}")
  set(args --virtual-clock --seed 1 --bundle "${PROJECT_BINARY_DIR}/bundle"
           --data "${work}/data" --journal "${work}/journal.jsonl" --screenshots "${work}/screenshots")
  if(NOT E_QUIET)
    list(APPEND args -v)
  endif()
  set(runner "")
  set(labels "e2e")
  set(headless 1)
  if(E_WINDOW)
    set(runner bash "${PROJECT_SOURCE_DIR}/cmake/e2e_window.sh")
    set(labels "window;e2e")
    set(headless 0)
  else()
    list(PREPEND args --headless)
  endif()
  if(E_SCRIPT)
    get_filename_component(script "${E_SCRIPT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args --script "${script}")
  endif()
  if(E_DEVICE)
    list(APPEND args --device ${E_DEVICE})
  endif()
  if(E_SERVICES_CONFIG)
    get_filename_component(config "${E_SERVICES_CONFIG}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args --services-config "${config}")
  endif()
  # Later runs (THEN): cmake/e2e_run.sh reads them from the environment, '|' between scripts.
  set(then_scripts "")
  foreach(later IN LISTS E_THEN)
    get_filename_component(later "${later}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND then_scripts "${later}")
  endforeach()
  if(then_scripts AND NOT E_SCRIPT)
    message(FATAL_ERROR "engine_add_program_e2e_test(${name}): THEN needs a first SCRIPT")
  endif()
  set(then_configs "")
  foreach(later IN LISTS E_THEN_SERVICES_CONFIG)
    get_filename_component(later "${later}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND then_configs "${later}")
  endforeach()
  list(LENGTH then_scripts then_count)
  list(LENGTH then_configs then_config_count)
  if(then_configs AND NOT then_config_count EQUAL then_count)
    message(FATAL_ERROR "engine_add_program_e2e_test(${name}): THEN_SERVICES_CONFIG needs one file for each THEN script")
  endif()
  if(NOT E_CLOSED_FOR)
    set(E_CLOSED_FOR 0)
  endif()
  string(JOIN "|" then_env ${then_scripts})
  string(JOIN "|" then_configs_env ${then_configs})
  set(planted "")
  if(E_DATA)
    get_filename_component(planted "${E_DATA}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(E_NO_STATE)
    set(state_check no-state)
  else()
    set(state_check any-state)
  endif()
  add_test(NAME ${name}
           COMMAND ${runner} bash "${PROJECT_SOURCE_DIR}/cmake/e2e_run.sh" "${work}" "${E_EXPECT_EXIT}" "${E_EXPECT_OUTPUT}"
                   ${state_check}
                   $<TARGET_FILE:${E_PROGRAM}> ${args} ${E_ARGS}
           WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  # A whole level played under the sanitizers takes minutes on a small, busy machine.
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    TIMEOUT 900
    SKIP_RETURN_CODE 77
    ENVIRONMENT "ENGINE_HEADLESS=${headless};ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy;${ENGINE_TEST_RASTERISER};E2E_THEN=${then_env};E2E_THEN_CONFIGS=${then_configs_env};E2E_CLOSED_FOR=${E_CLOSED_FOR};E2E_FIRST_LINE=${E_FIRST_LINE};E2E_DATA=${planted}")
endfunction()
