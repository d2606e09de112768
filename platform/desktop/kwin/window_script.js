// Runs inside KWin for Quarvel: reports KWin's windows to Quarvel over D-Bus whenever they
// change, and carries out Quarvel's requests (activate, minimize, maximize, sync).
// Requests are fetched with a call that Quarvel answers only once it has some, so that
// one arrives without a script being loaded for it. Written for KWin 5 and KWin 6, whose
// names differ (clientList/windowList, activeClient/activeWindow, desktops).
(function () {
  "use strict";
  var service = "@SERVICE@", path = "@PATH@", iface = "org.quarvel.KWinWindows";
  var six = typeof workspace.windowList === "function";
  var maximizedByKWin5 = {};  // uuid -> maximized, from KWin 5's workspace signal
  var synced = 0;

  function all() { return six ? workspace.windowList() : workspace.clientList(); }
  function activeWindow() { return six ? workspace.activeWindow : workspace.activeClient; }
  function uuidOf(w) { return String(w.internalId); }
  function listed(w) { return w.managed !== false && !w.deleted && !w.specialWindow; }

  function isMaximized(w) {
    if (w.maximizeMode !== undefined) return w.maximizeMode === 3;
    var known = maximizedByKWin5[uuidOf(w)];
    if (known !== undefined) return known;
    // Not reported since the script started: a window that fills the maximize area is.
    var area = workspace.clientArea(KWin.MaximizeArea, w), g = w.frameGeometry;
    return g.x === area.x && g.y === area.y && g.width === area.width && g.height === area.height;
  }

  function report(gone) {
    var windows = [], list = all(), active = activeWindow();
    for (var i = 0; i < list.length; i++) {
      var w = list[i];
      if (w === gone || !listed(w)) continue;
      windows.push({
        uuid: uuidOf(w),
        title: String(w.caption),
        appId: String(w.desktopFileName || w.resourceClass || ""),
        pid: w.pid > 0 ? w.pid : 0,
        active: w === active,
        minimized: !!w.minimized,
        maximized: isMaximized(w),
        skipTaskbar: !!w.skipTaskbar,
        skipSwitcher: !!w.skipSwitcher
      });
    }
    callDBus(service, path, iface, "Windows", JSON.stringify({sync: synced, windows: windows}));
  }

  function changed() { report(null); }

  function watch(w) {
    var signals = ["captionChanged", "minimizedChanged", "maximizedChanged", "skipTaskbarChanged",
                   "skipSwitcherChanged", "desktopFileNameChanged", "windowClassChanged"];
    for (var i = 0; i < signals.length; i++) {
      var signal = w[signals[i]];
      if (signal !== undefined && typeof signal.connect === "function") signal.connect(changed);
    }
  }

  function find(uuid) {
    var list = all();
    for (var i = 0; i < list.length; i++) {
      if (uuidOf(list[i]) === uuid) return list[i];
    }
    return null;
  }

  // A window on another virtual desktop is reached by switching to its desktop first.
  function showDesktopOf(w) {
    if (w.onAllDesktops) return;
    if (six) {
      var desktops = w.desktops, current = workspace.currentDesktop;
      for (var i = 0; i < desktops.length; i++) {
        if (desktops[i].id === current.id) return;
      }
      if (desktops.length > 0) workspace.currentDesktop = desktops[0];
    } else if (w.desktop > 0 && w.desktop !== workspace.currentDesktop) {
      workspace.currentDesktop = w.desktop;
    }
  }

  function carryOut(request) {
    if (request.op === "sync") {
      synced = request.n;
      report(null);
      return;
    }
    var w = find(request.uuid);
    if (w === null) return;
    if (request.op === "activate") {
      if (w.minimized) w.minimized = false;
      showDesktopOf(w);
      if (six) workspace.activeWindow = w; else workspace.activeClient = w;
    } else if (request.op === "minimize") {
      w.minimized = !!request.on;
    } else if (request.op === "maximize") {
      w.setMaximize(!!request.on, !!request.on);
    }
  }

  function fetch() {
    callDBus(service, path, iface, "NextRequests", function (text) {
      var requests = [];
      try { requests = JSON.parse(text); } catch (e) {}
      for (var i = 0; i < requests.length; i++) {
        if (requests[i].op === "stop") return;
        try { carryOut(requests[i]); } catch (e) {}
      }
      fetch();
    });
  }

  var added = six ? workspace.windowAdded : workspace.clientAdded;
  var removed = six ? workspace.windowRemoved : workspace.clientRemoved;
  var activated = six ? workspace.windowActivated : workspace.clientActivated;
  added.connect(function (w) { watch(w); report(null); });
  removed.connect(function (w) { delete maximizedByKWin5[uuidOf(w)]; report(w); });
  activated.connect(changed);
  if (!six) {
    workspace.clientMinimized.connect(changed);
    workspace.clientUnminimized.connect(changed);
    workspace.clientMaximizeSet.connect(function (w, horizontally, vertically) {
      maximizedByKWin5[uuidOf(w)] = horizontally && vertically;
      report(null);
    });
  }
  var existing = all();
  for (var i = 0; i < existing.length; i++) watch(existing[i]);
  report(null);
  fetch();
})();
