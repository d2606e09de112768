/*
 * Opens an X connection, passes it to an input thread object and waits there for the first grabs;
 * afterwards requests are forwarded to that object.
 */
#include "platform/input/input_hook.h"

#include "platform/input/input_thread.h"

namespace quarvel::platform::input {

std::unique_ptr<InputHook> InputHook::Start(InputHookOptions options, std::string* error) {
  xcb_connection_t* connection = xcb_connect(options.display, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    // xcb_connect returns an object even on failure, so it has to be released here as well.
    xcb_disconnect(connection);
    if (error != nullptr) *error = "cannot open the X display";
    return nullptr;
  }
  auto thread = std::make_unique<InputThread>(connection, std::move(options));
  thread->Run();
  return std::unique_ptr<InputHook>(new InputHook(std::move(thread)));
}

InputHook::InputHook(std::unique_ptr<InputThread> thread) : thread_(std::move(thread)) {}

InputHook::~InputHook() = default;

void InputHook::Resync() { thread_->RequestResync(); }

void InputHook::DefinitionsChanged() { thread_->NotifyChanged(); }

}  // namespace quarvel::platform::input
