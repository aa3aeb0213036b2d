# Installs the whole library for use from another project:
#   <prefix>/lib/liblw_<folder>.a             one archive per folder
#   <prefix>/include/lensworks/<folder>/...  headers, included as "<folder>/x.h"
#   <prefix>/lib/cmake/lensworks/            find_package(lensworks) gives
#                                            lensworks::imaging
#   <prefix>/lib/pkgconfig/lensworks.pc      the same for pkg-config
# Every archive is linked whole (see lw_link_whole), by both files.
include(CMakePackageConfigHelpers)

set(lw_install_targets)
foreach(folder ${LW_LIBRARY_FOLDERS})
  list(APPEND lw_install_targets lw_${folder})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lensworks/${folder}
    FILES_MATCHING PATTERN "*.h"
    PATTERN "tests" EXCLUDE)
endforeach()


set(lw_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/lensworks)
install(TARGETS ${lw_install_targets} imaging EXPORT lensworksTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT lensworksTargets NAMESPACE lensworks:: DESTINATION ${lw_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/lensworksConfig.cmake.in
  ${PROJECT_BINARY_DIR}/lensworksConfig.cmake INSTALL_DESTINATION ${lw_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/lensworksConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/lensworksConfig.cmake
  ${PROJECT_BINARY_DIR}/lensworksConfigVersion.cmake DESTINATION ${lw_cmake_dir})

# pkg-config: the archives highest layer first, between the whole-archive
# switches.  The prefix is found from the file's own place, so the file
# holds wherever `cmake --install --prefix` puts it.
file(RELATIVE_PATH LW_PC_UP "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
set(LW_PC_PREFIX "\${pcfiledir}/${LW_PC_UP}")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(LW_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
endif()
set(LW_PC_ARCHIVES)
foreach(target ${lw_below})
  string(APPEND LW_PC_ARCHIVES " -l${target}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/lensworks.pc.in
  ${PROJECT_BINARY_DIR}/lensworks.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lensworks.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
