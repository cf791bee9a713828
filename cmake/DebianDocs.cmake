# Run by CPack on the staged tree, before it is packed. Debian's tools expect the manual pages and
# the changelog compressed with gzip at its best, and without the time stamp in the header, so that
# the same tree always gives the same package.
set(tessel_root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
# The pages in English, and those translated (MANDIR/LANGUAGE/man1).
file(GLOB tessel_pages "${tessel_root}/${CPACK_TESSEL_MAN_DIR}/man[1-9]/*.[1-9]"
    "${tessel_root}/${CPACK_TESSEL_MAN_DIR}/*/man[1-9]/*.[1-9]")
set(tessel_changelog "${tessel_root}/${CPACK_TESSEL_DOC_DIR}/changelog")
if(NOT tessel_pages OR NOT EXISTS "${tessel_changelog}")
    message(FATAL_ERROR "no manual page or changelog in the staged tree ${tessel_root}")
endif()
foreach(tessel_file IN LISTS tessel_pages tessel_changelog)
    execute_process(COMMAND gzip -9nf "${tessel_file}" RESULT_VARIABLE tessel_result)
    if(NOT tessel_result EQUAL 0)
        message(FATAL_ERROR "gzip ${tessel_file} failed: ${tessel_result}")
    endif()
endforeach()
