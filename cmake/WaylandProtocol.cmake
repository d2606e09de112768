# quarvel_wayland_client_protocol(<target> <xml> <scanner> <wayland-client target> [EXCLUDE_FROM_ALL])
#
# A static library of the client code that wayland-scanner generates from a protocol's XML.
# Its users include "<name>-client-protocol.h", <name> being the XML's file name without
# ".xml"; the library brings wayland-client with it.
function(quarvel_wayland_client_protocol target xml scanner client)
  get_filename_component(name ${xml} NAME_WLE)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(header ${generated}/${name}-client-protocol.h)
  set(code ${generated}/${name}-protocol.c)
  add_custom_command(
    OUTPUT ${header} ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
    COMMAND ${scanner} client-header ${xml} ${header}
    COMMAND ${scanner} private-code ${xml} ${code}
    DEPENDS ${xml}
    COMMENT "Generating the ${name} client code")
  add_library(${target} STATIC ${ARGN} ${code} ${header})
  target_include_directories(${target} PUBLIC ${generated})
  target_link_libraries(${target} PUBLIC ${client})
  # Generated C: the project's warning set is for its own C++.
  set_source_files_properties(${code} PROPERTIES COMPILE_OPTIONS "-w")
endfunction()
