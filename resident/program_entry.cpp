#include "resident/program_entry.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "hook/engine/qvhook.h"
#include "platform/profile/profile_lock.h"
#include "platform/system/boot_drive.h"
#include "platform/system/modules.h"
#include "platform/win/app.h"
#include "platform/win/display_loss.h"
#include "platform/win/frame_window.h"
#include "platform/win/help_instance.h"
#include "platform/win/message_box.h"
#include "platform/win/message_dispatch.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/startup_warm_up.h"
#include "platform/win/window_pos.h"
#include "resident/autostart.h"
#include "resident/end_signals.h"
#include "resident/main_switch_entry.h"
#include "resident/main_window_proc.h"
#include "resident/profile_reload.h"
#include "resident/refusal_notice.h"
#include "resident/resident_state.h"
#include "platform/system/single_instance.h"
#include "resident/startup_letters.h"
#include "resident/tray_icon.h"

namespace quarvel::resident {

namespace {

using namespace platform::win;
using platform::SingleInstance;

inline constexpr pm::ULONG kMainResource = 301;
inline constexpr pm::ULONG kCaptionString = 4001;
inline constexpr pm::ULONG kHelpTitleString = 4004;
inline constexpr pm::ULONG kSizingString = 4005;
inline constexpr pm::ULONG kHelpFailedString = 4014;
inline constexpr pm::ULONG kHookMismatchString = 4017;
inline constexpr pm::ULONG kFrameFlags = 0xC617;
inline constexpr std::int32_t kHookAnswer = 222;
inline constexpr std::size_t kFailNameBytes = 20;

void ShowLoadError(const char* failName) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Error loading DLLs. OS2 error string: <%s>.\nCheck for proper installation. "
                "Quarvel cannot start.",
                failName);
  WinMessageBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, text, "Quarvel/2", 0, pm::MB_OK | pm::MB_ERROR);
}

// The single-copy check could not be made: starting anyway could give two copies.
void ShowUnsafeStart(const std::string& problem) {
  const std::string text = "Quarvel cannot start: it cannot make sure that it runs only once (" +
                           problem + "). Remove or mend that file or folder, then start Quarvel again.";
  WinMessageBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, text.c_str(), "Quarvel", 0,
                pm::MB_OK | pm::MB_ERROR);
}

void CreateHelp(ResidentState& state) {
  platform::WinLoadString(state.hab, state.resources, kHelpTitleString, kTextBytes, state.text);
  HELPINIT init{};
  init.cb = sizeof init;
  init.phtHelpTable = pm::ResourceIdAsPointer(kMainResource);
  init.hmodHelpTableModule = state.resources;
  init.pszHelpWindowTitle = state.text;
  init.fShowPanelId = 0;
  init.pszHelpLibraryName = "QUARVEL.HLP";
  state.help = WinCreateHelpInstance(state.hab, &init);
  if (state.help != 0) {
    WinAssociateHelpInstance(state.help, state.frame);
    return;
  }
  WinPostMsg(state.client, pm::UM_MESSAGE, kHelpFailedString, 0);
  const pm::HWND menu = WinWindowFromID(state.frame, pm::FID_MENU);
  for (pm::ULONG item : {pm::SC_HELPINDEX, pm::SC_HELPEXTENDED, pm::SC_HELPKEYS, kCmdUsingHelp}) {
    WinSendMsg(menu, pm::MM_SETITEMATTR, pm::MpFrom2Short(static_cast<pm::USHORT>(item), pm::kTrue),
               pm::MpFrom2Short(pm::MIA_DISABLED, pm::MIA_DISABLED));
  }
}

void TrimSystemMenu(const ResidentState& state) {
  const pm::HWND menu = WinWindowFromID(state.frame, pm::FID_SYSMENU);
  for (pm::ULONG item : {pm::SC_RESTORE, pm::SC_SIZE, pm::SC_MAXIMIZE, pm::SC_HIDE}) {
    WinSendMsg(menu, pm::MM_DELETEITEM, pm::MpFrom2Short(static_cast<pm::USHORT>(item), pm::kTrue), 0);
  }
}

void ComputeRestoreSize(ResidentState& state) {
  const pm::HPS hps = WinGetPS(state.client);
  platform::WinLoadString(state.hab, state.resources, kSizingString, kTextBytes, state.text);
  pm::RECTL extent{0, 0, 640, 480};
  WinDrawText(hps, -1, state.text, &extent, 0, 0, pm::DT_QUERYEXTENT | pm::DT_BOTTOM);
  WinReleasePS(hps);
  state.restoreWidth = (extent.xRight - extent.xLeft) + 2 * WinQuerySysValue(pm::HWND_DESKTOP, pm::SV_CXBORDER);
  state.restoreHeight = state.restoreWidth * 11 / 10;
}

void PlaceMainWindow(ResidentState& state) {
  state.startFlags = pm::SWP_SHOW | (HasLetter('n') ? pm::SWP_MINIMIZE : pm::SWP_SIZE | pm::SWP_ZORDER);
  if (HasLetter('h') || state.autostart) {
    SetMainSwitchEntry(state.frame, state.caption, state.switchHandle, pm::SWL_NOTJUMPABLE,
                       pm::SWL_INVISIBLE);
    FocusNextWindow(state.frame);
    state.startupLetters[0] = '\0';
    return;
  }
  // A minimized start must restore to the start size, so the size is set either way.
  WinSetWindowPos(state.frame, pm::HWND_TOP, 0, 0, state.restoreWidth, state.restoreHeight,
                  pm::SWP_SIZE);
  WinSetWindowPos(state.frame, pm::HWND_TOP, 0, 0, state.restoreWidth, state.restoreHeight,
                  state.startFlags);
  WinSetWindowUShort(state.frame, pm::QWS_CXRESTORE, static_cast<pm::USHORT>(state.restoreWidth));
  WinSetWindowUShort(state.frame, pm::QWS_CYRESTORE, static_cast<pm::USHORT>(state.restoreHeight));
  WinSetFocus(pm::HWND_DESKTOP, state.frame);
}

// Whether the program is to end before its message loop: an end signal came, or its
// WM_QUIT was delivered in a loop that ran during the start.
bool EndRequested() { return EndSignalled() || QuitDelivered(); }

}  // namespace

// What lives from the start to the end of a run.
struct Run {
  std::unique_ptr<SingleInstance> instance;
  std::unique_ptr<QSocketNotifier> wakeUps;
  std::unique_ptr<ProfileReload> reload;
  bool started = false;  // the window system is up
  HookInstaller* hook = nullptr;  // set once the hook is installed
};

Run& TheRun() {
  static Run run;
  return run;
}

// The X server has gone (Qt is ending the process): of the end steps, those that do not
// need the server. The windows, the tray icon and the grabs went with it; nothing is
// written, since no one asked for it.
void EndAfterDisplayLoss() {
  Run& run = TheRun();
  ResidentState& state = Resident();
  std::fprintf(stderr, "quarvel: the connection to the X display is lost; ending.\n");
  if (run.hook != nullptr) {
    HotSetHwnd(0, state.hab, state.resources);
    run.hook->Release();
    run.hook = nullptr;
  }
  run.reload.reset();
  run.instance.reset();  // removes the socket, then lets the lock go
}

ProfileReload* DefinitionReload() { return TheRun().reload.get(); }

namespace {

// Starts watching the profile before the main window reads it, so that no change made
// after that read goes unseen.
void WatchProfile(Run& run) {
  const std::string file = DefinitionProfileFile();
  if (file.empty() || !platform::CreateParentDirectories(file)) {
    std::fprintf(stderr, "quarvel: the profile is not watched for changes\n");
    return;
  }
  std::string problem;
  if (!platform::ProfileFileOf(file.c_str(), &problem) && !problem.empty()) {
    std::fprintf(stderr, "quarvel: the profile %s is not used: %s\n", file.c_str(), problem.c_str());
  }
  run.reload = std::make_unique<ProfileReload>(file, DefinitionProfileWatchTop(), &NoteRefusal,
                                               &ClearRefusal);
  if (!run.reload->Active()) {
    std::fprintf(stderr, "quarvel: changes of %s are not seen until the next start: %s\n",
                 file.c_str(), run.reload->Problem().c_str());
  }
}

}  // namespace

bool StartResident(int argc, const char* const* argv, HookInstaller& hook) {
  ResidentState& state = Resident();
  Run& run = TheRun();
  state = ResidentState{};
  CollectStartupLetters(argc, argv, state.startupLetters, kLetterBytes);
  // Started by the session: nothing for a user who never set up keys, and nothing on the
  // screen for the others until they ask for the window; what a box would say goes to
  // standard error (the session's journal).
  state.autostart = HasLongOption(argc, argv, kAutostartOption);
  if (state.autostart) {
    if (!HaveDefinitions()) return false;
    SetMessageBoxesShown(false);
  }

  state.hab = WinInitialize(0);
  if (state.hab == 0) {
    // One line, and the clean end (exit 0), so that a unit restarting on failure does not
    // start it again and again.
    std::fprintf(stderr, "quarvel: %s; ending\n", WinInitializeProblem().c_str());
    return false;
  }
  run.started = true;
  // Desktops match the windows to quarvel.desktop, and so to its icon in the icon theme.
  QGuiApplication::setDesktopFileName(QStringLiteral("quarvel"));
  state.queue = WinCreateMsgQueue(state.hab, 0);
  WhenDisplayIsLost(&EndAfterDisplayLoss);

  // The end signals keep their default action until the claim is settled, so that they
  // end a second copy at once, whatever step of waking the first one it is in.
  const char* display = std::getenv("DISPLAY");
  run.instance = std::make_unique<SingleInstance>(display == nullptr ? "" : display);
  // A copy started by the session leaves a running one alone: the user did not ask for its
  // window (the autostart entry and the user unit may both start one).
  const SingleInstance::Role role = run.instance->Claim(!state.autostart);
  if (role == SingleInstance::Role::kWoken || role == SingleInstance::Role::kRunning) return false;
  if (role == SingleInstance::Role::kUnanswered) {
    std::fprintf(stderr, "quarvel: %s; ending\n", run.instance->Problem().c_str());
    return false;
  }
  if (role == SingleInstance::Role::kRefused) {
    ShowUnsafeStart(run.instance->Problem());
    return false;
  }
  WatchEndSignals();
  // Only the copy that stays reads the fonts ahead: a second copy ends without waiting.
  StartWarmUp();
  if (role == SingleInstance::Role::kAlone) {
    std::fprintf(stderr, "quarvel: a second copy cannot bring this one forward: %s\n",
                 run.instance->Problem().c_str());
  }
  if (role == SingleInstance::Role::kFirst) {
    run.wakeUps = std::make_unique<QSocketNotifier>(run.instance->ListenFd(), QSocketNotifier::Read);
    SingleInstance* instance = run.instance.get();
    QObject::connect(run.wakeUps.get(), &QSocketNotifier::activated, [instance] {
      for (int n = instance->AcceptWakeUps(); n > 0; --n) {
        WinPostMsg(Resident().client, pm::UM_SHOWMAIN, 0, 0);
      }
    });
  }

  char failName[kFailNameBytes] = {};
  bool loaded = platform::DosLoadModule(failName, kFailNameBytes, "QVRES", &state.resources) ==
                platform::NO_ERROR;
  if (loaded) {
    state.hookModule = QueryHookModule();
    if (state.hookModule == 0) failName[0] = '\0';
    loaded = state.hookModule != 0;
  }
  if (!loaded) {
    ShowLoadError(failName);
    return false;
  }

  hook.Install(state.hab);
  run.hook = &hook;
  WatchProfile(run);
  WinRegisterClass(state.hab, kMainWindowClass, &MainWindowProc, pm::CS_SIZEREDRAW, 0);
  platform::WinLoadString(state.hab, state.resources, kCaptionString, kCaptionBytes, state.caption);
  pm::ULONG flags = kFrameFlags;
  state.frame = WinCreateStdWindow(pm::HWND_DESKTOP, pm::WS_ANIMATE, &flags, kMainWindowClass,
                                   state.caption, 0, state.resources, kMainResource, &state.client);
  // An end signal while the window was made (a notice at start runs its own loop) ends
  // the program here.
  if (state.frame == 0 || state.client == 0 || EndRequested()) return false;
  CreateHelp(state);
  TrimSystemMenu(state);
  state.switchHandle = AddMainSwitchEntry(state.frame, 0, state.caption);
  if (HotSetHwnd(state.frame, state.hab, state.resources) != kHookAnswer) {
    WinPostMsg(state.client, pm::UM_MESSAGE, kHookMismatchString, 0);
  }
  ComputeRestoreSize(state);
  PlaceMainWindow(state);
  AddTrayIcon(state.resources, kMainResource, state.frame, state.client, state.caption);
  return !EndRequested();
}

void FinishResident(HookInstaller& hook) {
  ResidentState& state = Resident();
  Run& run = TheRun();
  if (state.help != 0) WinDestroyHelpInstance(state.help);
  state.help = 0;
  RemoveTrayIcon();
  run.reload.reset();
  if (run.hook != nullptr) {
    HotSetHwnd(0, state.hab, state.resources);
    hook.Release();
    run.hook = nullptr;
  }
  if (state.frame != 0) WinDestroyWindow(state.frame);
  state.frame = state.client = 0;
  if (run.started) {
    StopWatchingDisplay();
    WinDestroyMsgQueue(state.queue);
    run.wakeUps.reset();
    WinTerminate(state.hab);
  }
  run.instance.reset();  // removes the socket, then lets the lock go
  if (state.resources != 0) platform::DosFreeModule(state.resources);
  state.resources = 0;
  SetMessageBoxesShown(true);
  run = Run{};
}

int RunQuarvel(int argc, const char* const* argv, HookInstaller& hook) {
  if (StartResident(argc, argv, hook)) WinRunMessageLoop(Resident().hab);
  FinishResident(hook);
  return 0;
}

}  // namespace quarvel::resident
