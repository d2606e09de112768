
export default class QuarvelExtension extends Extension {
    enable() {
        this._shell = new QuarvelShell();
        this._shell.enable();
    }

    disable() {
        this._shell?.disable();
        this._shell = null;
    }
}
