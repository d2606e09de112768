// The Shell's side of Quarvel: the window list and the window commands, and accelerator
// grabs with their presses, offered to Quarvel on the Shell's own D-Bus connection.
//
// Every piece of state belongs to a client, a bus name that called a method: the window
// list goes to the clients that asked for it, a press goes only to the client that grabbed
// its accelerator, and when a client's name leaves the bus (Quarvel ended, or was killed)
// its grabs are released at once. disable() releases every grab.
//
// A grab can carry a window to activate on its press, decided in advance by its client
// (the window the press would switch to now): the Shell then switches at once, as it does
// for its own shortcuts, instead of waiting for the client's answer to the press. The
// client still hears of the press, after the window list as it was before it, and decides
// as ever; an activation that repeats the one done here changes nothing.
//
// This text is the body of both shapes of the extension; the Shell's modules it uses
// (Gio, GLib, Meta, Shell, Main) are brought in by the shape around it.

const QUARVEL_BUS_NAME = 'org.quarvel.Shell';
const QUARVEL_OBJECT_PATH = '/org/quarvel/Shell';
const QUARVEL_INTERFACE = 'org.quarvel.Shell1';
const QUARVEL_INTERFACE_VERSION = 1;

// One window: id (stable for the window's life, never reused while the Shell runs), title,
// wm_class, app id (the desktop file's id, empty when unknown), focused, minimized,
// maximized, skip_taskbar, workspace (-1: on every workspace), stacking (0 is the bottom).
const QUARVEL_WINDOW_LIST = 'a(usssbbbbiu)';

const QUARVEL_INTERFACE_XML = `<node>
  <interface name="${QUARVEL_INTERFACE}">
    <property name="Version" type="u" access="read"/>
    <method name="GetWindows">
      <arg name="serial" type="u" direction="out"/>
      <arg name="windows" type="${QUARVEL_WINDOW_LIST}" direction="out"/>
    </method>
    <method name="Activate">
      <arg name="id" type="u" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <method name="Minimize">
      <arg name="id" type="u" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <method name="Maximize">
      <arg name="id" type="u" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <method name="Restore">
      <arg name="id" type="u" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <method name="GrabAccelerator">
      <arg name="accelerator" type="s" direction="in"/>
      <arg name="action" type="u" direction="out"/>
      <arg name="holder_kind" type="s" direction="out"/>
      <arg name="holder_name" type="s" direction="out"/>
    </method>
    <method name="SetAcceleratorTarget">
      <arg name="action" type="u" direction="in"/>
      <arg name="window" type="u" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <method name="UngrabAccelerator">
      <arg name="action" type="u" direction="in"/>
      <arg name="done" type="b" direction="out"/>
    </method>
    <method name="AcceleratorHolder">
      <arg name="accelerator" type="s" direction="in"/>
      <arg name="holder_kind" type="s" direction="out"/>
      <arg name="holder_name" type="s" direction="out"/>
    </method>
    <signal name="WindowsChanged">
      <arg name="serial" type="u"/>
      <arg name="windows" type="${QUARVEL_WINDOW_LIST}"/>
    </signal>
    <signal name="AcceleratorActivated">
      <arg name="action" type="u"/>
      <arg name="timestamp" type="u"/>
      <arg name="activated" type="u"/>
    </signal>
  </interface>
</node>`;

// The keybinding settings whose names can be given for a chord that GNOME holds.
const QUARVEL_KEYBINDING_SCHEMAS = [
    'org.gnome.desktop.wm.keybindings',
    'org.gnome.mutter.keybindings',
    'org.gnome.mutter.wayland.keybindings',
    'org.gnome.shell.keybindings',
];

// XKB modifier bits, as mutter's keybinding table keeps them.
const QUARVEL_MODIFIER_BITS = {shift: 0x01, control: 0x04, ctrl: 0x04, alt: 0x08, super: 0x40};

// "<Control><Alt>0x2c": modifiers and a hexadecimal keycode (the evdev code + 8), the form
// that names a physical key whatever the layout. Null for any other text.
function quarvelParseKeycodeAccelerator(accelerator) {
    const match = /^((?:<[A-Za-z]+>)*)0x([0-9A-Fa-f]{2,4})$/.exec(accelerator);
    if (!match)
        return null;
    let mask = 0;
    for (const [, name] of match[1].matchAll(/<([A-Za-z]+)>/g)) {
        const bit = QUARVEL_MODIFIER_BITS[name.toLowerCase()];
        if (bit === undefined)
            return null;
        mask |= bit;
    }
    const keycode = parseInt(match[2], 16);
    return keycode >= 8 && keycode <= 255 ? {keycode, mask} : null;
}

// The action of a keybinding setting. Meta.prefs_get_keybinding_action() is typed as the
// enumeration of mutter's built-in actions, so gjs refuses the number of a keybinding that
// the Shell added at run time; that number is in the error's text.
function quarvelKeybindingAction(key) {
    try {
        return Meta.prefs_get_keybinding_action(key);
    } catch (e) {
        const match = /^(\d+) is not a valid value/.exec(e.message);
        return match ? Number(match[1]) : Meta.KeyBindingAction.NONE;
    }
}

function quarvelIsListed(window) {
    if (window.is_override_redirect())
        return false;
    const type = window.get_window_type();
    return type === Meta.WindowType.NORMAL || type === Meta.WindowType.DIALOG ||
        type === Meta.WindowType.MODAL_DIALOG || type === Meta.WindowType.UTILITY;
}

function quarvelIsMaximized(window) {
    if (typeof window.is_maximized === 'function')
        return window.is_maximized();
    return window.get_maximized() === Meta.MaximizeFlags.BOTH;
}

class QuarvelShell {
    constructor() {
        this._clients = new Map();  // bus name -> {watch, listening}
        this._grabs = new Map();  // action -> {client, name, target: window id or 0}
        this._windowSignals = new Map();  // Meta.Window -> [signal ids]
        this._displaySignals = [];
        this._workspaceSignals = [];
        this._trackerSignals = [];
        this._serial = 0;
        this._lastList = null;
        this._lastText = null;  // this._lastList as JSON, what a new list is compared with
        this._changeSource = 0;
        this._nameId = 0;
        this._exported = null;
    }

    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(QUARVEL_INTERFACE_XML, this);
        this._exported.export(Gio.DBus.session, QUARVEL_OBJECT_PATH);

        const display = global.display;
        this._displaySignals = [
            display.connect('window-created', (d, window) => {
                this._track(window);
                this._changed();
            }),
            display.connect('notify::focus-window', () => this._changed()),
            display.connect('restacked', () => this._changed()),
            display.connect('accelerator-activated',
                (d, action, device, timestamp) => this._activated(action, timestamp)),
        ];
        const workspaces = global.workspace_manager;
        this._workspaceSignals = ['workspace-added', 'workspace-removed', 'workspaces-reordered']
            .map(name => workspaces.connect(name, () => this._changed()));
        const tracker = Shell.WindowTracker.get_default();
        this._trackerSignals = [tracker.connect('tracked-windows-changed', () => this._changed())];
        for (const window of display.list_all_windows())
            this._track(window);

        // The name last: a client that sees it finds everything in place.
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, QUARVEL_BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        if (this._nameId)
            Gio.bus_unown_name(this._nameId);
        this._nameId = 0;
        for (const action of [...this._grabs.keys()])
            this._release(action);
        for (const client of this._clients.values())
            Gio.bus_unwatch_name(client.watch);
        this._clients.clear();
        for (const id of this._displaySignals)
            global.display.disconnect(id);
        for (const id of this._workspaceSignals)
            global.workspace_manager.disconnect(id);
        const tracker = Shell.WindowTracker.get_default();
        for (const id of this._trackerSignals)
            tracker.disconnect(id);
        this._displaySignals = [];
        this._workspaceSignals = [];
        this._trackerSignals = [];
        for (const [window, ids] of this._windowSignals) {
            for (const id of ids)
                window.disconnect(id);
        }
        this._windowSignals.clear();
        if (this._changeSource)
            GLib.source_remove(this._changeSource);
        this._changeSource = 0;
        if (this._exported) {
            this._exported.unexport();
            this._exported = null;
        }
        this._lastList = null;
        this._lastText = null;
    }

    // --- D-Bus --------------------------------------------------------------------------

    get Version() {
        return QUARVEL_INTERFACE_VERSION;
    }

    GetWindowsAsync(params, invocation) {
        this._answer(invocation, `(u${QUARVEL_WINDOW_LIST})`, () => {
            this._client(invocation.get_sender()).listening = true;
            this._flush();
            return [this._serial, this._lastList];
        });
    }

    ActivateAsync([id], invocation) {
        this._windowCommand(invocation, id, window => {
            const time = global.display.get_current_time_roundtrip();
            if (window.minimized)
                window.unminimize();
            Main.activateWindow(window, time);
        });
    }

    MinimizeAsync([id], invocation) {
        this._windowCommand(invocation, id, window => {
            if (window.can_minimize())
                window.minimize();
        });
    }

    MaximizeAsync([id], invocation) {
        this._windowCommand(invocation, id, window => {
            if (window.can_maximize())
                window.maximize(Meta.MaximizeFlags.BOTH);
        });
    }

    RestoreAsync([id], invocation) {
        this._windowCommand(invocation, id, window => {
            if (window.minimized)
                window.unminimize();
            if (quarvelIsMaximized(window))
                window.unmaximize(Meta.MaximizeFlags.BOTH);
        });
    }

    GrabAcceleratorAsync([accelerator], invocation) {
        this._answer(invocation, '(uss)', () => {
            const client = invocation.get_sender();
            this._client(client);
            const action = global.display.grab_accelerator(accelerator,
                Meta.KeyBindingFlags.IGNORE_AUTOREPEAT);
            if (action === Meta.KeyBindingAction.NONE)
                return [0, ...this._holderOf(accelerator)];
            const name = Meta.external_binding_name_for_action(action);
            // Not on the lock screen, nor while a system dialog is up.
            Main.wm.allowKeybinding(name, Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW);
            this._grabs.set(action, {client, name, target: 0});
            return [action, '', ''];
        });
    }

    // Sets the window that a press of the caller's grab activates at once; 0: none.
    SetAcceleratorTargetAsync([action, window], invocation) {
        this._answer(invocation, '(b)', () => {
            const grab = this._grabs.get(action);
            const mine = grab !== undefined && grab.client === invocation.get_sender();
            if (mine)
                grab.target = window;
            return [mine];
        });
    }

    UngrabAcceleratorAsync([action], invocation) {
        this._answer(invocation, '(b)', () => {
            const grab = this._grabs.get(action);
            const mine = grab !== undefined && grab.client === invocation.get_sender();
            if (mine)
                this._release(action);
            return [mine];
        });
    }

    AcceleratorHolderAsync([accelerator], invocation) {
        this._answer(invocation, '(ss)', () => {
            this._client(invocation.get_sender());
            return this._holderOf(accelerator);
        });
    }

    // Replies with what `compute` gives, or with an error that says what went wrong: a
    // caller never waits for an answer that does not come.
    _answer(invocation, signature, compute) {
        let value;
        try {
            value = new GLib.Variant(signature, compute());
        } catch (e) {
            logError(e, 'Quarvel');
            invocation.return_dbus_error(`${QUARVEL_INTERFACE}.Error.Failed`, String(e));
            return;
        }
        invocation.return_value(value);
    }

    // --- clients and grabs --------------------------------------------------------------

    _client(name) {
        let client = this._clients.get(name);
        if (!client) {
            client = {watch: 0, listening: false};
            this._clients.set(name, client);
            client.watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, name,
                Gio.BusNameWatcherFlags.NONE, null, () => this._clientGone(name));
        }
        return client;
    }

    _clientGone(name) {
        const client = this._clients.get(name);
        if (!client)
            return;
        Gio.bus_unwatch_name(client.watch);
        this._clients.delete(name);
        for (const [action, grab] of [...this._grabs]) {
            if (grab.client === name)
                this._release(action);
        }
    }

    _release(action) {
        const grab = this._grabs.get(action);
        this._grabs.delete(action);
        global.display.ungrab_accelerator(action);
        Main.wm.allowKeybinding(grab.name, Shell.ActionMode.NONE);
    }

    _activated(action, timestamp) {
        const grab = this._grabs.get(action);
        if (!grab)
            return;
        // The window list the client decides on goes first, as it was before the press, so
        // that the press sees every change made before it. A list with no change waiting
        // has gone out already.
        if (this._changeSource || this._lastList === null)
            this._flush();
        const target = grab.target ? this._findWindow(grab.target) : null;
        if (target) {
            if (target.minimized)
                target.unminimize();
            Main.activateWindow(target, timestamp);
        }
        Gio.DBus.session.emit_signal(grab.client, QUARVEL_OBJECT_PATH, QUARVEL_INTERFACE,
            'AcceleratorActivated',
            new GLib.Variant('(uuu)', [action, timestamp, target ? grab.target : 0]));
    }

    // Who holds an accelerator now: ['', ''] when nobody does; ['setting', description] for
    // one of GNOME's keybinding settings; ['grab', ''] for another program's grab; ['quarvel', '']
    // for a grab of this extension's; ['invalid', ''] for a text that is not of the
    // keycode form.
    _holderOf(accelerator) {
        const combo = quarvelParseKeycodeAccelerator(accelerator);
        if (!combo)
            return ['invalid', ''];
        const action = global.display.get_keybinding_action(combo.keycode, combo.mask);
        if (action === Meta.KeyBindingAction.NONE)
            return ['', ''];
        if (this._grabs.has(action))
            return ['quarvel', ''];
        for (const schema of QUARVEL_KEYBINDING_SCHEMAS) {
            const source = Gio.SettingsSchemaSource.get_default();
            const found = source ? source.lookup(schema, true) : null;
            if (!found)
                continue;
            for (const key of found.list_keys()) {
                if (quarvelKeybindingAction(key) === action)
                    return ['setting', found.get_key(key).get_summary() || key];
            }
        }
        return ['grab', ''];
    }

    // --- windows ------------------------------------------------------------------------

    _findWindow(id) {
        return global.display.list_all_windows().find(
            w => w.get_stable_sequence() === id && quarvelIsListed(w)) ?? null;
    }

    // Carries out `command` on the listed window `id`; false when there is none.
    _windowCommand(invocation, id, command) {
        this._answer(invocation, '(b)', () => {
            this._client(invocation.get_sender());
            const window = this._findWindow(id);
            if (window)
                command(window);
            return [window !== null];
        });
    }

    _track(window) {
        if (this._windowSignals.has(window))
            return;
        const changed = () => this._changed();
        const ids = ['notify::title', 'notify::wm-class', 'notify::minimized',
            'notify::maximized-horizontally', 'notify::maximized-vertically',
            'notify::skip-taskbar', 'notify::window-type', 'workspace-changed']
            .map(name => window.connect(name, changed));
        ids.push(window.connect('unmanaged', () => {
            for (const id of this._windowSignals.get(window) ?? [])
                window.disconnect(id);
            this._windowSignals.delete(window);
            this._changed();
        }));
        this._windowSignals.set(window, ids);
    }

    _changed() {
        if (this._changeSource)
            return;
        this._changeSource = GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
            this._changeSource = 0;
            this._flush();
            return GLib.SOURCE_REMOVE;
        });
    }

    // Reads the list now; when it differs from the last one, it gets a new serial and goes
    // to the listening clients.
    _flush() {
        if (this._changeSource) {
            GLib.source_remove(this._changeSource);
            this._changeSource = 0;
        }
        const list = this._readWindows();
        const text = JSON.stringify(list);
        if (this._lastList !== null && text === this._lastText)
            return;
        this._lastList = list;
        this._lastText = text;
        this._serial = (this._serial + 1) >>> 0;
        const change = new GLib.Variant(`(u${QUARVEL_WINDOW_LIST})`, [this._serial, list]);
        for (const [name, client] of this._clients) {
            if (client.listening) {
                Gio.DBus.session.emit_signal(name, QUARVEL_OBJECT_PATH, QUARVEL_INTERFACE,
                    'WindowsChanged', change);
            }
        }
    }

    _readWindows() {
        const windows = global.display.list_all_windows().filter(quarvelIsListed);
        const stacking = new Map(global.display.sort_windows_by_stacking(windows)
            .map((window, index) => [window, index]));
        const tracker = Shell.WindowTracker.get_default();
        windows.sort((a, b) => a.get_stable_sequence() - b.get_stable_sequence());
        return windows.map(window => {
            const app = tracker.get_window_app(window);
            const workspace = window.is_on_all_workspaces() ? null : window.get_workspace();
            return [
                window.get_stable_sequence(),
                window.get_title() ?? '',
                window.get_wm_class() ?? '',
                app && !app.is_window_backed() ? app.get_id() ?? '' : '',
                window.has_focus(),
                window.minimized,
                quarvelIsMaximized(window),
                window.skip_taskbar,
                workspace ? workspace.index() : -1,
                stacking.get(window) ?? 0,
            ];
        });
    }
}
