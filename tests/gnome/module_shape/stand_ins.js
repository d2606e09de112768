// Stand-ins for the Shell's own modules and objects, so that gjs can load the ES-module
// shape of the extension outside a GNOME Shell and run it against a session bus. They
// record what the extension asks of the Shell.

class Signals {
    constructor() {
        this._handlers = new Map();
        this._next = 1;
    }

    connect(name, handler) {
        const id = this._next++;
        this._handlers.set(id, {name, handler});
        return id;
    }

    disconnect(id) {
        this._handlers.delete(id);
    }

    emit(name, ...args) {
        for (const {name: each, handler} of [...this._handlers.values()]) {
            if (each === name)
                handler(this, ...args);
        }
    }

    get connections() {
        return this._handlers.size;
    }
}

export const Meta = {
    WindowType: {NORMAL: 0, DESKTOP: 1, DOCK: 2, DIALOG: 3, MODAL_DIALOG: 4, UTILITY: 6},
    KeyBindingFlags: {NONE: 0, IGNORE_AUTOREPEAT: 16},
    KeyBindingAction: {NONE: 0},
    MaximizeFlags: {HORIZONTAL: 1, VERTICAL: 2, BOTH: 3},
    external_binding_name_for_action: action => `external-grab-${action}`,
    prefs_get_keybinding_action: () => 0,
};

export const Shell = {
    ActionMode: {NONE: 0, NORMAL: 1, OVERVIEW: 2},
    WindowTracker: {get_default: () => tracker},
};

export class FakeWindow extends Signals {
    constructor(sequence, title, type = Meta.WindowType.NORMAL) {
        super();
        this._sequence = sequence;
        this._title = title;
        this._type = type;
        this.minimized = false;
        this.skip_taskbar = false;
        this.focused = false;
    }

    get_stable_sequence() { return this._sequence; }
    get_title() { return this._title; }
    get_wm_class() { return 'stand-in'; }
    get_window_type() { return this._type; }
    is_override_redirect() { return false; }
    is_on_all_workspaces() { return false; }
    get_workspace() { return {index: () => 0}; }
    get_maximized() { return 0; }
    has_focus() { return this.focused; }
    can_minimize() { return true; }
    minimize() { this.minimized = true; }
    unminimize() { this.minimized = false; }
}

const tracker = Object.assign(new Signals(), {get_window_app: () => null});

export class FakeDisplay extends Signals {
    constructor(windows) {
        super();
        this.windows = windows;
        this.grabbed = new Map();  // action -> accelerator
        this.ungrabbed = [];
        this._nextAction = 200;
    }

    list_all_windows() { return [...this.windows]; }
    sort_windows_by_stacking(windows) { return [...windows].reverse(); }
    get_current_time_roundtrip() { return 1; }
    get_keybinding_action(keycode) {
        for (const [action, accelerator] of this.grabbed) {
            if (accelerator.endsWith(`0x${keycode.toString(16)}`))
                return action;
        }
        return 0;
    }

    grab_accelerator(accelerator) {
        if ([...this.grabbed.values()].includes(accelerator))
            return 0;
        const action = this._nextAction++;
        this.grabbed.set(action, accelerator);
        return action;
    }

    ungrab_accelerator(action) {
        this.grabbed.delete(action);
        this.ungrabbed.push(action);
        return true;
    }
}

export const allowed = new Map();  // keybinding name -> action mode
export const activated = [];

export const Main = {
    wm: {allowKeybinding: (name, mode) => allowed.set(name, mode)},
    activateWindow: (window, time) => activated.push([window.get_stable_sequence(), time]),
};

export class Extension {
    constructor(metadata) {
        this.metadata = metadata;
    }
}

export function install(windows) {
    const display = new FakeDisplay(windows);
    globalThis.global = {display, workspace_manager: new Signals()};
    return display;
}
