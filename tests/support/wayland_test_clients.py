"""What the Wayland desktops' test sessions share: the configuration of the private session
bus each starts, and reading the key log of a weston-eventdemo window."""

import re

_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

_KEY_LINE = re.compile(rb"key key: (\d+), unicode: (\d+), state: (pressed|released)")


def bus_config(socket_path):
    """A dbus-daemon configuration listening on `socket_path`, where anything may be owned,
    sent and eavesdropped (the tests watch the traffic)."""
    return _BUS_CONFIG.format(path=socket_path)


def eventdemo_keys(log_path):
    """(evdev code, character, pressed) of every key event weston-eventdemo has logged."""
    with open(log_path, "rb") as f:
        return [(int(code), int(unicode), state == b"pressed")
                for code, unicode, state in _KEY_LINE.findall(f.read())]
