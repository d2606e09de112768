# A desktop back end whose build dependencies are missing is left out with a status line;
# with QUARVEL_REQUIRE_WAYLAND (distribution builds) the configuration fails instead, so
# that a package never ships without a back end it claims. The parts of the text are joined.
function(quarvel_back_end_off)
  string(JOIN "" text ${ARGV})
  if(QUARVEL_REQUIRE_WAYLAND)
    message(FATAL_ERROR "${text}")
  endif()
  message(STATUS "${text}")
endfunction()
