# Tests never write into the home folder of the person running them. Every test runs with HOME and
# the user's folders (XDG_DATA_HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME) under <build>/test-home/, so
# what a program keeps there by default (the game's data folder and its journal, the GL driver's
# shader cache, a compiler cache) stays in the build folder; a test that needs folders of its own
# sets them in its ENVIRONMENT, which wins. ctest takes them from test-home.cmake, which every
# folder's CTestTestfile.cmake includes: the same whether ctest runs from the build folder or from
# any folder below it, and for every test, those added later included.
set(ENGINE_TEST_HOME "${PROJECT_BINARY_DIR}/test-home")
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/test-home.cmake" @ONLY CONTENT [[
# Written by cmake/TestHome.cmake: the folders every test writes instead of the user's.
foreach(folder home data cache config)
  file(MAKE_DIRECTORY "@ENGINE_TEST_HOME@/${folder}")
endforeach()
set(ENV{HOME} "@ENGINE_TEST_HOME@/home")
set(ENV{XDG_DATA_HOME} "@ENGINE_TEST_HOME@/data")
set(ENV{XDG_CACHE_HOME} "@ENGINE_TEST_HOME@/cache")
set(ENV{XDG_CONFIG_HOME} "@ENGINE_TEST_HOME@/config")
]])

function(engine_test_home_in folder)
  set_property(DIRECTORY "${folder}" APPEND PROPERTY TEST_INCLUDE_FILES "${PROJECT_BINARY_DIR}/test-home.cmake")
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    engine_test_home_in("${subfolder}")
  endforeach()
endfunction()

# Once every folder is known: at the end of the top folder.
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL engine_test_home_in "${PROJECT_SOURCE_DIR}")
