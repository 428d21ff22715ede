# install_library_package(<target> VERSION <version> DESCRIPTION <text>)
#
# Installs a shared library as a host finds it: the library under lib (the
# DLL under bin), its PUBLIC_HEADER files under include/<target>, a CMake
# package <target>::<target> (with the plain name <target> as well, and a
# version file that accepts the same major version) and a pkg-config file.
# Both packages find their prefix relative to their own folder, so that an
# installed tree can be moved.
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

function(install_library_package target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;DESCRIPTION" "")
  if(NOT arg_VERSION OR NOT arg_DESCRIPTION OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "install_library_package(${target} VERSION <version> DESCRIPTION <text>)")
  endif()
  # Read by the two templates.
  set(pkg_name ${target})
  set(pkg_version ${arg_VERSION})
  set(pkg_description ${arg_DESCRIPTION})
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${target})

  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${target}>)
  install(TARGETS ${target} EXPORT ${target}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${target})
  install(EXPORT ${target}Targets NAMESPACE ${target}:: DESTINATION ${package_dir})

  set(config ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake)
  set(config_version ${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/packageConfig.cmake.in ${config}
    INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${config_version} VERSION ${pkg_version} COMPATIBILITY SameMajorVersion)
  install(FILES ${config} ${config_version} DESTINATION ${package_dir})

  file(RELATIVE_PATH pkg_to_prefix
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
