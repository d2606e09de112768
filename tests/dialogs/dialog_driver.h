// Runs a real dialog of the resource module on Qt's offscreen platform, and lets a test act
// inside its modal loop, as a user would while it is open.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "platform/desktop/sim_desktop.h"
#include "platform/system/modules.h"
#include "platform/win/app.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/dialog_window.h"
#include "platform/win/messages.h"
#include "platform/win/win_testing.h"
#include "platform/win/window_table.h"
#include "tests/support/temp_folder.h"

namespace quarvel::testing {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("DISPLAY");
    ASSERT_NE(platform::win::WinInitialize(0), 0u);  // the application and its message dispatch
    ::setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
    char failed[32] = {};
    ASSERT_EQ(platform::DosLoadModule(failed, sizeof failed, "QVRES", &resources_), platform::NO_ERROR);
    engine::ResetEngine();
    HotSetHwnd(0, 0, resources_);
    engine::SetHookServices({&desktop_, nullptr, nullptr});
    platform::win::testing::StartRecording();
  }
  void TearDown() override {
    platform::win::testing::StopRecording();
    engine::ResetEngine();
    platform::DosFreeModule(resources_);
  }

  // Runs dialog `id` with `procedure`. `steps` runs inside the open dialog with its handle;
  // a dialog still open afterwards is closed with `closing` as its result. Returns what
  // WinDlgBox returned.
  pm::ULONG Run(pm::PFNWP procedure, pm::ULONG id, const std::function<void(pm::HWND)>& steps,
                pm::ULONG closing = 0xDEAD) {
    current_ = procedure;
    dialog_ = 0;
    steps_ = steps;
    closing_ = closing;
    return platform::win::WinDlgBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, &Trampoline, resources_, id,
                                    nullptr);
  }

  // Delivers the posted messages and the events waiting now.
  static void Pump() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }

  static pm::MRESULT Command(pm::HWND dialog, pm::USHORT id) {
    return platform::win::WinSendMsg(dialog, pm::WM_COMMAND, pm::MpFrom2Short(id, pm::CMDSRC_PUSHBUTTON), 0);
  }

  // The items of a list or combo box control.
  static std::vector<std::string> Items(pm::HWND dialog, pm::ULONG id) {
    std::vector<std::string> items;
    const auto count = static_cast<pm::USHORT>(
        platform::win::WinSendDlgItemMsg(dialog, id, pm::LM_QUERYITEMCOUNT, 0, 0));
    for (pm::USHORT i = 0; i < count; ++i) {
      char text[256] = {};
      platform::win::WinSendDlgItemMsg(dialog, id, pm::LM_QUERYITEMTEXT, pm::MpFrom2Short(i, sizeof text),
                                       reinterpret_cast<pm::MPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }

  static std::string Text(pm::HWND dialog, pm::ULONG id) {
    char text[1024] = {};
    platform::win::WinQueryDlgItemText(dialog, id, sizeof text, text);
    return text;
  }

  TempFolder home_;
  pm::HMODULE resources_ = 0;
  platform::SimDesktop desktop_;

 private:
  static pm::MRESULT Trampoline(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (msg == pm::WM_INITDLG && dialog_ == 0) {
      dialog_ = hwnd;
      const pm::MRESULT result = current_(hwnd, msg, mp1, mp2);
      QTimer::singleShot(0, [hwnd] {
        steps_(hwnd);
        const platform::win::Window* window = platform::win::FindWindow(hwnd);
        if (window != nullptr && window->dialog != nullptr && !window->dialog->dismissed) {
          platform::win::WinDismissDlg(hwnd, closing_);
        }
      });
      return result;
    }
    return current_(hwnd, msg, mp1, mp2);
  }

  static inline pm::PFNWP current_ = nullptr;
  static inline pm::HWND dialog_ = 0;
  static inline std::function<void(pm::HWND)> steps_;
  static inline pm::ULONG closing_ = 0;
};

}  // namespace quarvel::testing
