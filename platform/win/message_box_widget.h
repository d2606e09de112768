// The widget behind WinMessageBox, made apart so that its look can be checked without
// running its modal loop.
#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

// The box WinMessageBox shows for `text` and `caption` in `style` (its buttons and icon).
std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const std::string& text,
                                             const std::string& caption, pm::ULONG style);

}  // namespace quarvel::platform::win
