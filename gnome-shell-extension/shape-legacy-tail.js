
/* exported init */
function init() {
    return new QuarvelShell();
}
