// Unregisters every action of a KGlobalAccel component: none of its chords then holds a
// key, in this session or a later one (KGlobalAccel keeps registered actions and their
// keys in kglobalshortcutsrc). The binder does this at its start, for what a copy that
// died left behind, and at its end; the KDE watchdog does it when quarvel died.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace quarvel::platform::input {

// The component of Quarvel's hot keys.
inline constexpr const char* kQuarvelComponent = "quarvel";

// True once every action the component had is unregistered (also when it had none);
// false when KGlobalAccel did not answer or refused one. Each call waits at most
// `callTimeoutMs`.
bool UnregisterComponent(const QDBusConnection& bus, const QString& component, int callTimeoutMs);

}  // namespace quarvel::platform::input
