# The installed qvsetup links no Qt, no X library and none of the window layer or the
# hook library: it is installed into a prefix of its own and its dynamic section, and
# what the loader resolves for it, are read.
#
# cmake -DBUILD=<build tree> -DWORK=<scratch folder> -DREADELF=<readelf> -DLDD=<ldd> -P installed_linkage.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}/prefix"
                RESULT_VARIABLE installed OUTPUT_QUIET ERROR_VARIABLE install_errors)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "installing failed: ${install_errors}")
endif()
set(program "${WORK}/prefix/bin/qvsetup")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "no installed qvsetup at ${program}")
endif()

execute_process(COMMAND "${READELF}" -d "${program}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE read)
if(NOT read EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${program}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "no NEEDED entries found in:\n${dynamic}")
endif()
execute_process(COMMAND "${LDD}" "${program}" OUTPUT_VARIABLE resolved RESULT_VARIABLE resolved_ok)
if(NOT resolved_ok EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${program}")
endif()

foreach(forbidden "libQt" "libxcb" "libX11" "libqvwin" "libqvhook" "libGL")
  foreach(text IN ITEMS "${needed}" "${resolved}")
    string(FIND "${text}" "${forbidden}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "the installed qvsetup links ${forbidden}:\n${needed}\n${resolved}")
    endif()
  endforeach()
endforeach()
# The installed program and its libraries find each other, wherever the prefix is.
foreach(binary "bin/quarvel" "lib/quarvel/libqvhook.so" "lib/quarvel/libqvwin.so")
  execute_process(COMMAND "${LDD}" "${WORK}/prefix/${binary}" OUTPUT_VARIABLE libraries)
  string(FIND "${libraries}" "not found" missing)
  if(NOT missing EQUAL -1)
    message(FATAL_ERROR "the installed ${binary} misses a library:\n${libraries}")
  endif()
endforeach()
# The check itself is seen to work: the installed quarvel does link Qt and the window layer.
execute_process(COMMAND "${READELF}" -d "${WORK}/prefix/bin/quarvel" OUTPUT_VARIABLE resident)
foreach(expected "libQt6Widgets" "libqvwin.so")
  string(FIND "${resident}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed quarvel does not show ${expected}: the check reads nothing")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
