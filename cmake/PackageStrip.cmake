# Run by CPack on its staging folder before it makes the package: strips the executables as
# Debian's dh_strip does, the .comment and .note sections included.
file(GLOB executables "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(executable ${executables})
  execute_process(COMMAND "${CPACK_MIVONEL_STRIP}" --remove-section=.comment --remove-section=.note
                          "${executable}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot strip ${executable}")
  endif()
endforeach()
