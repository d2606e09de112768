// Dialogs under Qt's offscreen platform: the real window layer, the real resource module,
// the engine's live definitions, a simulated desktop, and message boxes recorded (each
// answered as the test says) instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <string>

#include "hook/dialogs/key_dialog_state.h"
#include "hook/engine/engine_state.h"
#include "platform/desktop/sim_desktop.h"
#include "platform/win/dialog_defs.h"
#include "platform/win/win_testing.h"
#include "tests/support/temp_folder.h"

namespace quarvel::dialogs::testing {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Delivers every posted message.
  static void Pump();
  // The module of the layer's own test dialogs.
  static pm::HMODULE TestModule();

  // Opens `id` of `module` with `procedure` (WM_INITDLG has run), shown, messages pumped.
  pm::HWND Open(pm::PFNWP procedure, pm::HMODULE module, pm::ULONG id);

  QWidget* Widget(pm::ULONG id) const;
  template <typename T>
  T* As(pm::ULONG id) const { return qobject_cast<T*>(Widget(id)); }
  pm::MRESULT Send(pm::ULONG id, pm::ULONG msg, pm::MPARAM mp1 = 0, pm::MPARAM mp2 = 0) const;
  std::string Text(pm::ULONG id) const;
  // Whether the dialog was dismissed, and with what.
  bool Dismissed(pm::ULONG* result = nullptr) const;

  // As the user does it: select a row, type into a field (after clearing it), click.
  void Choose(pm::ULONG list, int row) const;
  void Type(pm::ULONG field, const std::string& text) const;
  void Click(pm::ULONG button) const;

  std::vector<platform::win::testing::MessageBoxShown> Boxes() const {
    return platform::win::testing::MessageBoxes();
  }
  std::string String(pm::ULONG id) const;

  quarvel::testing::TempFolder folder_;
  pm::HMODULE resources_ = 0;
  platform::SimDesktop desktop_;
  std::atomic<int> notices_{0};
  pm::HWND dialog_ = 0;
};

class KeyDialogTest : public DialogTest {
 protected:
  // Opens template 445 with KeyDlg over the live definitions as they are now.
  void OpenKeyDialog();
  static engine::DefinitionSet& Live() { return engine::Engine().definitions; }
  KeyDialogState* State() const { return StateOf(dialog_); }
  pm::USHORT Selection(pm::ULONG list) const;
  std::string Item(pm::ULONG list, int index) const;
  bool Enabled(pm::ULONG id) const;
  bool Checked(pm::ULONG id) const;
  static void SetName(engine::NameField& field, const char* text);
  // The definition set with the ring named `names` (the rest empty).
  static void SetRing(std::initializer_list<const char*> names);
  std::string Ring(int index) const { return Live().togname[static_cast<std::size_t>(index)].data(); }
};

}  // namespace quarvel::dialogs::testing
