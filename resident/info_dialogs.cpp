/*
 * Each function runs a modal dialog with WinDlgBox, so it returns only when the dialog has closed;
 * the owner windows and the resource module come from the shared resident state.
 */
#include "resident/info_dialogs.h"

#include "hook/dialogs/view_dialog.h"
#include "platform/win/dialog_window.h"
#include "resident/product_dialog.h"
#include "resident/resident_state.h"

namespace quarvel::resident {

using namespace platform::win;

void ShowProductInformation() {
  const ResidentState& state = Resident();
  WinDlgBox(pm::HWND_DESKTOP, state.client, &ProductDialogProc, state.resources,
            kProductDialogTemplate, nullptr);
}

void ViewDefinitions() {
  const ResidentState& state = Resident();
  WinDlgBox(pm::HWND_DESKTOP, state.frame, &ViewDlg, state.resources, dialogs::kViewDialogTemplate,
            nullptr);
}

}  // namespace quarvel::resident
