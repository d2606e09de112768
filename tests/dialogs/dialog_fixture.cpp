/*
 * Puts each test on an offscreen Qt platform, with a temporary folder as its configuration and
 * runtime directory, and drives dialogs through the window layer's own calls. SetUp brings up the
 * window layer, then the engine and the resource module; TearDown first destroys a dialog that is
 * still open. Open leaves its handle in dialog_, and the helpers that send messages, read texts or
 * act as the user find their controls there by id, so they need an Open first. The acting helpers
 * pump events before they return, so a test can look at the result at once.
 */
#include "tests/dialogs/dialog_fixture.h"

#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cstring>

#include "hook/dialogs/dialog_exports.h"
#include "hook/engine/qvhook.h"
#include "platform/system/modules.h"
#include "platform/system/modules_testing.h"
#include "platform/win/app.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/dialog_window.h"
#include "platform/win/frame_window.h"
#include "platform/win/window_table.h"

namespace quarvel::dialogs::testing {

using namespace platform::win;

// The environment comes before WinInitialize: Qt reads QT_QPA_PLATFORM once, when its application
// object is created, and a later change has no effect.
void DialogTest::SetUp() {
  ::unsetenv("DISPLAY");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("XDG_CONFIG_HOME", (folder_.str() + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", folder_.str().c_str(), 1);
  ASSERT_NE(WinInitialize(0), 0u);
  engine::ResetEngine();
  char failName[32] = {};
  ASSERT_EQ(platform::DosLoadModule(failName, sizeof failName, "QVRES", &resources_), platform::NO_ERROR)
      << failName;
  HotSetHwnd(0, 1, resources_);
  engine::SetHookServices({&desktop_, nullptr, nullptr});
  engine::SetDefinitionsChangedNotice([this] { ++notices_; });
  platform::win::testing::StartRecording(pm::MBID_YES);
}

void DialogTest::TearDown() {
  // A test may have opened nothing, or its dialog may already be gone; both are checked so that
  // only a live window is destroyed.
  if (dialog_ != 0 && FindWindow(dialog_) != nullptr) WinDestroyWindow(dialog_);
  Pump();
  engine::ResetEngine();
  platform::win::testing::StopRecording();
  platform::DosFreeModule(resources_);
}

void DialogTest::Pump() {
  // Handling one event can post another, so a single round could leave work behind. The fixed
  // count also ends the loop when a dialog keeps posting.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

pm::HMODULE DialogTest::TestModule() {
  // Loaded once for the whole test program and not freed between tests. The search folders are
  // changed only around the load. A failed load leaves 0, which callers have to check.
  static pm::HMODULE module = [] {
    platform::testing::SetModuleSearchFolders({QVDLGTEST_FOLDER});
    pm::HMODULE loaded = 0;
    char failName[32] = {};
    platform::DosLoadModule(failName, sizeof failName, "QVDLGTEST", &loaded);
    platform::testing::ResetModuleSearchFolders();
    return loaded;
  }();
  return module;
}

pm::HWND DialogTest::Open(pm::PFNWP procedure, pm::HMODULE module, pm::ULONG id) {
  dialog_ = WinLoadDlg(pm::HWND_DESKTOP, 0, procedure, module, id, nullptr);
  // A procedure may dismiss its dialog while it handles WM_INITDLG; such a dialog must stay
  // hidden.
  if (Window* window = FindWindow(dialog_); window != nullptr && !window->dialog->dismissed) {
    window->widget->show();
  }
  Pump();
  return dialog_;
}

QWidget* DialogTest::Widget(pm::ULONG id) const {
  Window* window = FindWindow(WinWindowFromID(dialog_, id));
  return window == nullptr ? nullptr : window->widget.data();
}

pm::MRESULT DialogTest::Send(pm::ULONG id, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) const {
  return WinSendDlgItemMsg(dialog_, id, msg, mp1, mp2);
}

std::string DialogTest::Text(pm::ULONG id) const {
  char text[256];
  WinQueryDlgItemText(dialog_, id, sizeof text, text);
  return text;
}

bool DialogTest::Dismissed(pm::ULONG* result) const {
  Window* window = FindWindow(dialog_);
  if (window == nullptr || window->dialog == nullptr || !window->dialog->dismissed) return false;
  if (result != nullptr) *result = window->dialog->result;
  return true;
}

void DialogTest::Choose(pm::ULONG list, int row) const {
  As<QListWidget>(list)->setCurrentRow(row);
  Pump();
}

void DialogTest::Type(pm::ULONG field, const std::string& text) const {
  QWidget* widget = Widget(field);
  QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
  // A combo box is no QLineEdit, so the first cast gives null and its inner edit is taken. One
  // that is not editable has none and fails the assertion.
  if (auto* combo = qobject_cast<QComboBox*>(widget)) edit = combo->lineEdit();
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  edit->del();
  QTest::keyClicks(edit, QString::fromStdString(text));
  Pump();
}

void DialogTest::Click(pm::ULONG button) const {
  auto* widget = qobject_cast<QAbstractButton*>(Widget(button));
  ASSERT_NE(widget, nullptr) << button;
  // A check box takes a click on its box or label only; click() is what Space does.
  if (widget->isCheckable()) widget->click();
  else QTest::mouseClick(widget, Qt::LeftButton);
  Pump();
}

std::string DialogTest::String(pm::ULONG id) const {
  char text[256];
  platform::WinLoadString(1, resources_, id, sizeof text, text);
  return text;
}

void KeyDialogTest::OpenKeyDialog() { Open(&KeyDlg, resources_, kKeyDialogTemplate); }

pm::USHORT KeyDialogTest::Selection(pm::ULONG list) const {
  return pm::Short1FromMp(Send(list, pm::LM_QUERYSELECTION, pm::LIT_FIRST));
}

std::string KeyDialogTest::Item(pm::ULONG list, int index) const {
  char text[kNameBytes];
  Send(list, pm::LM_QUERYITEMTEXT, pm::MpFrom2Short(static_cast<pm::USHORT>(index), sizeof text),
       reinterpret_cast<pm::MPARAM>(text));
  return text;
}

bool KeyDialogTest::Enabled(pm::ULONG id) const { return Widget(id)->isEnabled(); }
bool KeyDialogTest::Checked(pm::ULONG id) const { return Send(id, pm::BM_QUERYCHECK) != 0; }

void KeyDialogTest::SetName(engine::NameField& field, const char* text) {
  // No NUL is copied; the zero fill supplies it. The text must therefore be shorter than the
  // field.
  field.fill('\0');
  std::memcpy(field.data(), text, std::strlen(text));
}

void KeyDialogTest::SetRing(std::initializer_list<const char*> names) {
  for (auto& entry : Live().togname) entry.fill('\0');
  std::size_t i = 0;
  for (const char* name : names) SetName(Live().togname[i++], name);
}

}  // namespace quarvel::dialogs::testing
