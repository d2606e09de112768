# Warnings for every target of the project; QUARVEL_WERROR (set in CI) makes them fatal.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(QUARVEL_WERROR)
  add_compile_options(-Werror)
endif()
