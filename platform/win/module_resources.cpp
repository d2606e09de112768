/*
 * Fetches resources from a loaded module and turns them into Qt images and texts.
 */
#include "platform/win/module_resources.h"

#include "platform/system/modules.h"

namespace quarvel::platform::win {

std::string_view ResourceBytes(pm::HMODULE module, pm::ULONG type, pm::ULONG id) {
  pm::ULONG size = 0;
  const unsigned char* bytes = DosGetResource(module, type, id, &size);
  if (bytes == nullptr) return {};
  // The view refers to the bytes DosGetResource returned; it makes no copy.
  return {reinterpret_cast<const char*>(bytes), size};
}

QImage ResourceImage(pm::HMODULE module, pm::ULONG type, pm::ULONG id) {
  const std::string_view bytes = ResourceBytes(module, type, id);
  if (bytes.empty()) return {};
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()), "PNG");
}

QString MnemonicText(const std::string& text) {
  QString out;
  for (const QChar c : QString::fromStdString(text)) {
    // A literal ampersand is doubled so that Qt shows it: "~Save & exit" becomes "&Save && exit".
    if (c == u'&') out += QStringLiteral("&&");
    else if (c == u'~') out += u'&';
    else out += c;
  }
  return out;
}

}  // namespace quarvel::platform::win
