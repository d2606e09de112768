// The benchmark's peer: what a Shell extension written for one chord does at best. It
// grabs Ctrl+Shift+J (the key by its keycode, as Quarvel's does) and, on the press,
// activates the window titled "beta" in the Shell itself, with the press's own time.
'use strict';

const {Meta, Shell} = imports.gi;
const Main = imports.ui.main;

class Peer {
    enable() {
        this._action = global.display.grab_accelerator('<Control><Shift>0x2c',
            Meta.KeyBindingFlags.IGNORE_AUTOREPEAT);
        this._name = Meta.external_binding_name_for_action(this._action);
        Main.wm.allowKeybinding(this._name, Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW);
        this._signal = global.display.connect('accelerator-activated', (display, action, device, time) => {
            if (action !== this._action)
                return;
            const target = global.display.list_all_windows().find(w => w.get_title() === 'beta');
            if (target)
                Main.activateWindow(target, time);
        });
    }

    disable() {
        global.display.disconnect(this._signal);
        global.display.ungrab_accelerator(this._action);
        Main.wm.allowKeybinding(this._name, Shell.ActionMode.NONE);
    }
}

/* exported init */
function init() {
    return new Peer();
}
