# engine_add_test_suite(<name> SOURCES ... [LIBS ...] [LABELS ...]): one GoogleTest program,
# registered with CTest as one test that runs all of its cases in one process. Starting a process
# per case (with the sanitizers and a GL driver to load each time) cost far more than the cases.
# Run one case with `<program> --gtest_filter=Suite.Case`.
find_package(GTest REQUIRED)

function(engine_add_test_suite name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  engine_set_warnings(${name})
  target_link_libraries(${name} PRIVATE engine_test_support ${T_LIBS} GTest::gmock GTest::gtest)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no
           WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(${name} PROPERTIES
    LABELS "unit;${T_LABELS}"
    TIMEOUT 900
    ENVIRONMENT "ENGINE_HEADLESS=1;ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy")
endfunction()
