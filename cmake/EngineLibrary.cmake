# Assembles the engine library from the subsystem object targets and installs it as the SDK:
# headers under include/engine, libengine.a, and a CMake package "Engine" with Engine::engine.

get_property(ENGINE_PUBLIC_INCLUDE_DIRS GLOBAL PROPERTY ENGINE_PUBLIC_INCLUDE_DIRS)
get_property(ENGINE_OBJECT_TARGETS GLOBAL PROPERTY ENGINE_OBJECT_TARGETS)
get_property(ENGINE_HOST_LIBRARIES GLOBAL PROPERTY ENGINE_HOST_LIBRARIES)

add_library(engine STATIC)
add_library(Engine::engine ALIAS engine)
foreach(t IN LISTS ENGINE_OBJECT_TARGETS)
  target_sources(engine PRIVATE $<TARGET_OBJECTS:${t}>)
endforeach()
target_include_directories(engine PUBLIC
  "$<BUILD_INTERFACE:${ENGINE_PUBLIC_INCLUDE_DIRS}>"
  "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/engine>")
target_compile_features(engine PUBLIC cxx_std_17)
# Host libraries are named plainly so the installed package needs no find modules of its own.
target_link_libraries(engine PUBLIC ${ENGINE_HOST_LIBRARIES})

install(TARGETS engine EXPORT EngineTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(dir IN LISTS ENGINE_PUBLIC_INCLUDE_DIRS)
  install(DIRECTORY "${dir}/" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/engine
          FILES_MATCHING PATTERN "*.h" PATTERN "detail" EXCLUDE PATTERN "*_private.h" EXCLUDE)
endforeach()
install(EXPORT EngineTargets NAMESPACE Engine:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Engine)
include(CMakePackageConfigHelpers)
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/EngineConfig.cmake.in"
  "${CMAKE_CURRENT_BINARY_DIR}/EngineConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Engine)
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/EngineConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/EngineConfig.cmake"
              "${CMAKE_CURRENT_BINARY_DIR}/EngineConfigVersion.cmake"
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Engine)
