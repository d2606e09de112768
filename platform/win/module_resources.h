// Resources of a loaded module, as Qt values.
#pragma once

#include <QImage>
#include <QString>
#include <string_view>

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

// The bytes of resource (type, id); empty when the module has none.
std::string_view ResourceBytes(pm::HMODULE module, pm::ULONG type, pm::ULONG id);

// A PNG resource decoded; a null image when it is missing or not an image.
QImage ResourceImage(pm::HMODULE module, pm::ULONG type, pm::ULONG id);

// PM texts mark a mnemonic with a tilde; Qt with an ampersand.
QString MnemonicText(const std::string& text);

}  // namespace quarvel::platform::win
