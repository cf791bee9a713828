# The Windows zip: "cmake --build BUILD --target package" packs tessel-cli.exe, this README and the
# licence into tessel-cli-VERSION-win64.zip (or -win32), from the tree already built.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tessel-cli)
set(CPACK_PACKAGE_VENDOR "Tessel developers")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TESSEL_WINDOWS_FLAVOUR win64)
else()
    set(TESSEL_WINDOWS_FLAVOUR win32)
endif()
set(CPACK_PACKAGE_FILE_NAME "tessel-cli-${PROJECT_VERSION}-${TESSEL_WINDOWS_FLAVOUR}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
