// The key definitions dialog from its command to shown and filled (446 keys, 44
// functions, 32 toggle entries and the key buttons), against loading the same template
// with QUiLoader and filling the same lists with plain Qt calls, in one run.
//
// Both sides load their texts from the resource module with WinLoadString and are
// shown on Qt's offscreen platform, then pumped once; taking the dialog down is not timed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QListWidget>
#include <QUiLoader>

#include "hook/dialogs/dialog_exports.h"
#include "hook/dialogs/key_dialog_state.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "platform/system/modules.h"
#include "platform/win/app.h"
#include "platform/win/dialog_window.h"
#include "platform/win/frame_window.h"
#include "platform/win/module_resources.h"
#include "platform/win/window_table.h"
#include "resources/qvres.h"

using namespace quarvel;
using namespace quarvel::platform::win;

namespace {

pm::HMODULE resources = 0;
inline constexpr pm::ULONG kTemplate = 445;

void Pump() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

void BM_KeyDialogShownAndFilled(benchmark::State& state) {
  for (auto _ : state) {
    const pm::HWND dialog = WinLoadDlg(pm::HWND_DESKTOP, 0, &KeyDlg, resources, kTemplate, nullptr);
    FindWindow(dialog)->widget->show();
    Pump();  // the toggle list is filled by its posted refresh
    state.PauseTiming();
    if (FindWindow(dialog) == nullptr || quarvel::dialogs::StateOf(dialog) == nullptr) state.SkipWithError("no dialog");
    WinDestroyWindow(dialog);
    Pump();
    state.ResumeTiming();
  }
}

void Fill(QListWidget* list, pm::ULONG firstId, pm::ULONG count) {
  char text[84];
  for (pm::ULONG id = firstId; id < firstId + count; ++id) {
    platform::WinLoadString(1, resources, id, sizeof text, text);
    list->addItem(QString::fromUtf8(text));
  }
}

void BM_PlainQtShownAndFilled(benchmark::State& state) {
  const std::string_view bytes = ResourceBytes(resources, QVRT_DIALOG, kTemplate);
  for (auto _ : state) {
    QByteArray document(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    QUiLoader loader;
    QWidget* dialog = loader.load(&buffer);
    Fill(dialog->findChild<QListWidget*>("id432"), 6000, 446);
    Fill(dialog->findChild<QListWidget*>("id431"), 5000, 44);
    Fill(dialog->findChild<QListWidget*>("id433"), 5012, 32);
    dialog->findChild<QListWidget*>("id432")->setCurrentRow(0);
    dialog->findChild<QListWidget*>("id433")->setCurrentRow(0);
    dialog->show();
    Pump();
    state.PauseTiming();
    delete dialog;
    Pump();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_KeyDialogShownAndFilled)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainQtShownAndFilled)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::unsetenv("DISPLAY");
  if (WinInitialize(0) == 0) return 1;
  char failName[32] = {};
  if (platform::DosLoadModule(failName, sizeof failName, "QVRES", &resources) != platform::NO_ERROR) return 1;
  HotSetHwnd(0, 1, resources);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
