# Builds the Debian package as `make package` does, in the source tree's build/package:
#   cmake -DSOURCE_DIR=<top of the sources> -DJOBS=<n> -DCPACK=<cpack> -P build_package.cmake
foreach(step
    "${CMAKE_COMMAND};--preset;package"
    "${CMAKE_COMMAND};--build;build/package;-j;${JOBS}"
    "${CPACK};-G;DEB;--config;build/package/CPackConfig.cmake;-B;build/package")
  execute_process(COMMAND ${step} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE failed
                  OUTPUT_QUIET)
  if(failed)
    string(REPLACE ";" " " shown "${step}")
    message(FATAL_ERROR "${shown}: ${failed}")
  endif()
endforeach()
