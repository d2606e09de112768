// The help manager: a help window that shows the help panels of a resource module by
// id, guided by the module's help table.
//
// Panels are HTML; a link to "panel:NNN" opens panel NNN. A panel that does not exist is
// reported to the associated frame with HM_ERROR (once: a missing error panel is not
// reported again). Help for a menu item that the table does not list is reported with
// HM_HELPSUBITEM_NOT_FOUND; the keys help panel is asked of the frame with
// HM_QUERY_KEYS_HELP.
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

struct HELPINIT {
  pm::ULONG cb;
  pm::ULONG ulReturnCode;
  const char* pszTutorialName;
  std::uintptr_t phtHelpTable;  // ResourceIdAsPointer(id): help table `id` of the module below
  pm::HMODULE hmodHelpTableModule;
  pm::HMODULE hmodAccelActionBarModule;
  pm::ULONG idAccelTable;
  pm::ULONG idActionBar;
  const char* pszHelpWindowTitle;
  pm::ULONG fShowPanelId;
  const char* pszHelpLibraryName;
};

// Error codes in HELPINIT::ulReturnCode and in HM_ERROR's first parameter.
inline constexpr pm::ULONG HMERR_NO_HELP_TABLE = 0x1001;
inline constexpr pm::ULONG HMERR_NO_PANEL = 0x1002;

// A help instance, or 0 (with ulReturnCode set) when the help table cannot be loaded.
pm::HWND WinCreateHelpInstance(pm::HAB hab, HELPINIT* init);
pm::BOOL WinAssociateHelpInstance(pm::HWND help, pm::HWND frame);
pm::BOOL WinDestroyHelpInstance(pm::HWND help);

// The frame's help commands (SC_HELPEXTENDED, SC_HELPINDEX, SC_HELPKEYS), and F1 on a menu
// item. Nothing happens without a help instance.
void HelpForFrameCommand(pm::HWND help, pm::HWND frame, pm::ULONG command);
void HelpForItem(pm::HWND help, pm::HWND frame, pm::ULONG item);

// The panel the help window shows, 0 when none is shown.
pm::ULONG DisplayedHelpPanel(pm::HWND help);

}  // namespace quarvel::platform::win
