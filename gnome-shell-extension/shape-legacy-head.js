// Quarvel's GNOME Shell extension, for GNOME Shell 43 and 44 (modules through `imports`).
// Assembled at build time from quarvel-shell.js: edit that file, not this one.
'use strict';

const {Gio, GLib, Meta, Shell} = imports.gi;
const Main = imports.ui.main;

