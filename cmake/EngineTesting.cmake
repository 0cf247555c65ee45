# engine_add_test_suite(<name> SOURCES ... [LIBS ...] [LABELS ...]): one GoogleTest program whose
# cases are registered with CTest one by one (discovered when the tests run, not at build time).
find_package(GTest REQUIRED)
include(GoogleTest)

function(engine_add_test_suite name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  engine_set_warnings(${name})
  target_link_libraries(${name} PRIVATE engine_test_support ${T_LIBS} GTest::gmock GTest::gtest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    TEST_LIST ${name}_TESTS)
  # gtest_discover_tests flattens list-valued properties, so labels and the environment are set
  # on the discovered cases by a script that CTest reads after the discovery script.
  set(labels unit ${T_LABELS})
  set(props "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${props}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\"\n"
    "    ENVIRONMENT \"ENGINE_HEADLESS=1;ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props}")
endfunction()
