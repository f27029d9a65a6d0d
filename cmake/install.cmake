# Installation: the plug-in with its versioned name, the preload library,
# the public headers, the demo and the small tools; a CMake package
# (find_package(arrayspu CONFIG)) with the imported target arrayspu::arrayspu,
# a pkg-config file, and a Debian package through CPack (cpack -G DEB).
include(CMakePackageConfigHelpers)

set(ZV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/arrayspu)

install(TARGETS arrayspu EXPORT arrayspuTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT runtime)
install(TARGETS arrayspu-preload
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/arrayspu COMPONENT runtime
  FILES_MATCHING PATTERN "*.h")
install(TARGETS demo spuinfo arrayspu-preload-probe
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

install(EXPORT arrayspuTargets NAMESPACE arrayspu:: DESTINATION ${ZV_INSTALL_CMAKEDIR} COMPONENT runtime)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/arrayspuConfig.cmake.in
  ${CMAKE_BINARY_DIR}/arrayspuConfig.cmake INSTALL_DESTINATION ${ZV_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/arrayspuConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/arrayspuConfig.cmake ${CMAKE_BINARY_DIR}/arrayspuConfigVersion.cmake
  DESTINATION ${ZV_INSTALL_CMAKEDIR} COMPONENT runtime)

# pkg-config: the paths are taken relative to the prefix the package is
# installed under, so that `cmake --install --prefix P` gives a file that is
# right for P.
file(RELATIVE_PATH ZV_PC_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
configure_file(${CMAKE_SOURCE_DIR}/cmake/arrayspu.pc.in ${CMAKE_BINARY_DIR}/arrayspu.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/arrayspu.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT runtime)

set(CPACK_PACKAGE_NAME arrayspu)
set(CPACK_PACKAGE_VENDOR "arrayspu developers")
set(CPACK_PACKAGE_CONTACT "arrayspu developers <arrayspu@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "array stage and GL state tracker of a GL stream-processing framework")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_ALL runtime)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The preload opens the system's EGL and GL libraries at run time, and the
# demo renders through them with Mesa's software rasteriser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri")
# The public headers include the Khronos GL headers.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mesa-common-dev")
include(CPack)
