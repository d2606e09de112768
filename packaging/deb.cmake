# The Debian package: cpack -G DEB (make package) in a tree configured with the /usr prefix.
# Dependencies are computed from the shared libraries the programs use (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUARVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "system-wide hot keys to switch to programs and arrange windows")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quarvel_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUARVEL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what the shared libraries give: Qt loads its platform plug-ins at run time, the
# X11 one (qt6-qpa-plugins) always needed, the Wayland one for a window of its own on sway;
# the alarms play the sounds of the freedesktop sound theme where it is installed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, sound-theme-freedesktop")
# libqvhook.so lives in the package's own module folder, not on the library path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/${QUARVEL_MODULE_DIR})
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quarvel binds key combinations on an X11 desktop or on sway (Wayland) to
switching: to a running program found by its window title (cycling through
several of the same name), through a ring of up to 32 named programs, to
minimizing, maximizing or restoring the ring's windows or all windows, to
locking the screen and to shutting the system down. Keys that are not bound
reach the application as if Quarvel were not there.
.
The package holds the resident program quarvel with its dialogs, the console
configurator qvsetup, and the hot-key engine and resource modules they share.")

# Files under /etc are the administrator's: an upgrade asks before replacing a changed one.
if(CMAKE_INSTALL_FULL_SYSCONFDIR MATCHES "^/etc(/|$)")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/conffiles
       "${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart/quarvel.desktop\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/conffiles)
endif()

include(CPack)
