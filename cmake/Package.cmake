# The Debian package: "cmake --build BUILD --target package" packs what "cmake --install" puts in
# place into tessel_VERSION_ARCH.deb, from the tree already built.
set(TESSEL_PACKAGE_MAINTAINER "Tessel developers <tessel@example.org>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")

# Debian's doc directory is named after the package; the copyright and changelog are the package's.
set(TESSEL_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/tessel)
install(FILES packaging/debian/copyright packaging/debian/changelog DESTINATION ${TESSEL_PACKAGE_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VENDOR "Tessel developers")
set(CPACK_PACKAGE_CONTACT "${TESSEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lock and unlock single files with two password parts")
# Lines as they stand in the control file, which wants them under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [=[
Tessel protects single files on your own disks with two short password
parts and two offset words. The window program tessel browses to a file,
shows whether it is free or locked and who locked it, and encodes or
decodes it; tessel-cli does the same from the command line, reading the
key words from standard input.

Encode replaces the file by a two-layer locked file and Decode gives back
its exact bytes; either one deletes its input only after the new file was
written, flushed and checked. The locked format keeps a casual reader out
but is not strong encryption.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Nautilus extension that offers "Lock with Tessel" is loaded by python3-nautilus.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3-nautilus)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian wants the manual pages and the changelog compressed; a plain install keeps them readable.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianDocs.cmake)
set(CPACK_TESSEL_MAN_DIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TESSEL_DOC_DIR ${TESSEL_PACKAGE_DOCDIR})

include(CPack)
