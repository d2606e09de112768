/*
 * Both functions hand their variable arguments to vfprintf on context.out, so messages keep their
 * order in one stream; Inform returns first when informational is off.
 */
#include "setup/console.h"

#include <cstdarg>

namespace quarvel::setup {

void Say(SetupContext& context, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(context.out, format, arguments);
  va_end(arguments);
}

void Inform(SetupContext& context, const char* format, ...) {
  if (!context.informational) return;
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(context.out, format, arguments);
  va_end(arguments);
}

}  // namespace quarvel::setup
