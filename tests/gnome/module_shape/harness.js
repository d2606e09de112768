// Loads the ES-module shape of the extension (its Shell imports pointed at the stand-ins)
// and runs it on the session bus: the window list, a grab and its press going to the
// grabbing client alone, the grab released when that client's connection closes, and
// disable() releasing every grab and the bus name. Prints one line per step; any failure
// ends gjs with an error.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import system from 'system';

import {FakeWindow, activated, allowed, install, Meta} from './stand_ins.js';
import QuarvelExtension from './extension-under-test.js';

const NAME = 'org.quarvel.Shell';
const PATH = '/org/quarvel/Shell';
const IFACE = 'org.quarvel.Shell1';

function check(condition, what) {
    if (!condition)
        throw new Error(`failed: ${what}`);
    print(`ok ${what}`);
}

function spinUntil(predicate, what) {
    const deadline = GLib.get_monotonic_time() + 20 * 1000 * 1000;  // a busy machine
    while (!predicate()) {
        if (GLib.get_monotonic_time() > deadline)
            throw new Error(`timed out: ${what}`);
        GLib.MainContext.default().iteration(false);
        GLib.usleep(1000);
    }
}

function newClient() {
    const address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, null);
    return Gio.DBusConnection.new_for_address_sync(address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, null, null);
}

// The extension answers on this thread's main loop: calls wait by spinning it.
function call(client, method, signature, args) {
    let reply = null;
    client.call(NAME, PATH, IFACE, method,
        args === undefined ? null : new GLib.Variant(signature, args),
        null, Gio.DBusCallFlags.NONE, 5000, null, (c, result) => {
            reply = c.call_finish(result);
        });
    spinUntil(() => reply !== null, `the answer to ${method}`);
    return reply.deepUnpack();
}

function nameOwned(connection) {
    return connection.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
        'org.freedesktop.DBus', 'NameHasOwner', new GLib.Variant('(s)', [NAME]),
        null, Gio.DBusCallFlags.NONE, 5000, null).deepUnpack()[0];
}

const windows = [new FakeWindow(3, 'beta'), new FakeWindow(1, 'alpha'),
    new FakeWindow(2, 'a dock', Meta.WindowType.DOCK)];
windows[0].focused = true;
const display = install(windows);

const extension = new QuarvelExtension({uuid: system.programArgs[0] ?? 'under-test'});
extension.enable();
const client = newClient();
spinUntil(() => nameOwned(client), 'the bus name');

const [, list] = call(client, 'GetWindows');
check(JSON.stringify(list.map(w => [w[0], w[1], w[4]])) === '[[1,"alpha",false],[3,"beta",true]]',
    'the window list, in the order the windows were made, without the dock');

const [action] = call(client, 'GrabAccelerator', '(s)', ['<Control><Alt>0x2c']);
check(action !== 0 && allowed.get(Meta.external_binding_name_for_action(action)) !== 0,
    'a grab, allowed in the normal mode');
const [again, kind] = call(newClient(), 'GrabAccelerator', '(s)', ['<Control><Alt>0x2c']);
check(again === 0 && kind === 'quarvel', 'a held accelerator is refused with its holder');

const presses = [];
client.signal_subscribe(NAME, IFACE, 'AcceleratorActivated', PATH, null,
    Gio.DBusSignalFlags.NONE, (c, sender, path, iface, signal, parameters) => {
        presses.push(parameters.deepUnpack());
    });
// The subscription's match rule goes to the bus on its own; the bus handles a connection's
// messages in order, so once it has answered this call it delivers the extension's signals.
client.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
    'GetId', null, null, Gio.DBusCallFlags.NONE, 5000, null);
display.emit('accelerator-activated', action, null, 1234);
spinUntil(() => presses.length === 1, 'the press');
check(presses[0][0] === action && presses[0][1] === 1234 && presses[0][2] === 0 &&
    activated.length === 0, 'the press goes to the grabbing client');
const [targetSet] = call(client, 'SetAcceleratorTarget', '(uu)', [action, 3]);
display.emit('accelerator-activated', action, null, 1235);
spinUntil(() => presses.length === 2, 'the second press');
check(targetSet && presses[1][2] === 3 && JSON.stringify(activated) === '[[3,1235]]',
    'a press activates the window decided in advance, then goes to the client');

client.close_sync(null);
spinUntil(() => display.ungrabbed.includes(action), 'the release of the closed client\'s grab');
check(allowed.get(Meta.external_binding_name_for_action(action)) === 0,
    'a closed client\'s grab is released');

const last = newClient();
const [held] = call(last, 'GrabAccelerator', '(s)', ['<Control><Alt>0x2d']);
extension.disable();
check(display.ungrabbed.includes(held) && display.grabbed.size === 0,
    'disable() releases every grab');
spinUntil(() => !nameOwned(last), 'the bus name to go');
check(display.connections === 0 && global.workspace_manager.connections === 0,
    'disable() disconnects from the Shell');
