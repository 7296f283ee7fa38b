# What `cmake --install` puts on a Linux machine, and the Debian package
# (tools/package) CPack makes of exactly that. Included from the top
# CMakeLists.txt for every build but the Windows one.
include(GNUInstallDirs)
install(TARGETS gagspinner gagspinner-jokes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES jokes/zrb-joke.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/gagspinner)

# Manual pages, the changelog and the guides go out compressed, as man and Debian expect;
# -n keeps the file's name and time out, so the same page gives the same bytes.
set(gag_compressed)
foreach(doc docs/gagspinner.1 docs/gagspinner-jokes.1 packaging/deb/changelog)
  get_filename_component(name ${doc} NAME)
  set(out ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compressed
    COMMAND gzip -9n < ${CMAKE_SOURCE_DIR}/${doc} > ${out}
    DEPENDS ${doc} VERBATIM)
  list(APPEND gag_compressed ${out})
endforeach()
# The README and the guides as installed: their links lead to the files the package holds, by
# the names they have there, and what only the source tree has is left out (tools/installed-doc).
foreach(doc README.md docs/SYSOP.md docs/RELIABILITY.md)
  get_filename_component(name ${doc} NAME)
  set(out ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/installed-docs
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compressed
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/installed-doc ${doc}
            ${CMAKE_BINARY_DIR}/installed-docs/${name}
    COMMAND gzip -9n < ${CMAKE_BINARY_DIR}/installed-docs/${name} > ${out}
    DEPENDS ${doc} tools/installed-doc VERBATIM)
  list(APPEND gag_compressed ${out})
endforeach()
add_custom_target(gag_compressed_docs ALL DEPENDS ${gag_compressed})
install(FILES ${CMAKE_BINARY_DIR}/compressed/gagspinner.1.gz
              ${CMAKE_BINARY_DIR}/compressed/gagspinner-jokes.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/deb/copyright ${CMAKE_BINARY_DIR}/compressed/changelog.gz
              ${CMAKE_BINARY_DIR}/compressed/SYSOP.md.gz ${CMAKE_BINARY_DIR}/compressed/README.md.gz
              ${CMAKE_BINARY_DIR}/compressed/RELIABILITY.md.gz
              docs/screenshot.png docs/preview.gif
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A one-door board's service files, each working as it is copied (see their heads).
install(FILES packaging/examples/inetd.conf packaging/examples/gagspinner.xinetd
              packaging/examples/gagspinner.socket packaging/examples/gagspinner@.service
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The sysop's guide as gagspinner-sysop(7), made from docs/SYSOP.md at every build so the two
# never differ. AUTO builds it when pandoc is there; tools/package asks for ON.
set(GAG_SYSOP_PAGE AUTO CACHE STRING "Build the gagspinner-sysop(7) page with pandoc: ON, OFF, AUTO")
find_program(GAG_PANDOC pandoc)
if(GAG_SYSOP_PAGE STREQUAL "ON" AND NOT GAG_PANDOC)
  message(FATAL_ERROR "GAG_SYSOP_PAGE=ON needs pandoc (tools/deps package installs it)")
endif()
if(GAG_PANDOC AND NOT GAG_SYSOP_PAGE STREQUAL "OFF")
  # Dated as gagspinner(1) is, so that the same sources give the same page.
  file(STRINGS docs/gagspinner.1 gag_th REGEX "^\\.TH ")
  string(REGEX MATCH "[0-9]+-[0-9]+-[0-9]+" gag_page_date "${gag_th}")
  set(page ${CMAKE_BINARY_DIR}/gagspinner-sysop.7)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${GAG_PANDOC} -s -f gfm -t man
            --lua-filter ${CMAKE_SOURCE_DIR}/packaging/man/sysop-page.lua
            -M title=GAGSPINNER-SYSOP -M section=7 -M date=${gag_page_date}
            "-M" "footer=gagspinner ${PROJECT_VERSION}" "-M" "header=Gag Spinner"
            -o ${page} ${CMAKE_SOURCE_DIR}/docs/SYSOP.md
    COMMAND gzip -9nf ${page}
    DEPENDS docs/SYSOP.md docs/gagspinner.1 packaging/man/sysop-page.lua VERBATIM)
  add_custom_target(gag_sysop_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
endif()
# lintian's overrides, each with its reason, and on 32-bit targets one more: the
# binaries' code uses 64-bit file offsets (_FILE_OFFSET_BITS=64), but the
# static C++ runtime's std::random_device opens /dev/urandom with plain open(),
# which is never a large file. Only gagspinner-jokes draws from it now; the door
# seeds from the clock, so an override for it would be one lintian finds unused.
file(READ packaging/deb/lintian-overrides gag_overrides)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  string(APPEND gag_overrides
    "# random_device in the static C++ runtime opens /dev/urandom with open(); our code is LFS.\n"
    "gagspinner: binary-file-built-without-LFS-support [usr/bin/gagspinner-jokes]\n")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/lintian-overrides "${gag_overrides}")
install(FILES ${CMAKE_BINARY_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME gagspinner)

# What only the Debian package holds, beside what `cmake --install` puts under its prefix: the
# log folder's rotation (a conffile), and the scripts that make the door's user and log folder
# at install and take them away at purge.
set(GAG_DEB_PACKAGE OFF CACHE BOOL "Build the Debian package's own files too (tools/package)")
if(GAG_DEB_PACKAGE)
  install(FILES packaging/deb/logrotate DESTINATION /etc/logrotate.d RENAME gagspinner)
  file(WRITE ${CMAKE_BINARY_DIR}/conffiles "/etc/logrotate.d/gagspinner\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/deb/postinst
      ${CMAKE_SOURCE_DIR}/packaging/deb/postrm ${CMAKE_BINARY_DIR}/conffiles)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # postinst makes the user with adduser; the C library comes from dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
endif()

# The package: tools/package sets the build flags and strips; see there.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gagspinner)
set(CPACK_PACKAGE_VENDOR "The Gag Spinner developers")
set(CPACK_PACKAGE_CONTACT "Gag Spinner developers <gagspinner@example.org>" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door that tells a joke and loops an ANSI animation")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/deb/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg names the target's architecture, not CPack's build machine.
set(gag_deb_arch_of_x86_64 amd64)
set(gag_deb_arch_of_aarch64 arm64)
set(gag_deb_arch_of_armv7l armhf)
if(DEFINED gag_deb_arch_of_${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${gag_deb_arch_of_${CMAKE_SYSTEM_PROCESSOR}})
endif()
include(CPack)
