// Commands 310 and 312 of the main window: the product information dialog, owned by the
// client window, and the view of the key definitions, owned by the frame. Their results
// are not used; a dialog that cannot be made says so itself, naming the template and why.
#pragma once

namespace quarvel::resident {

void ShowProductInformation();
void ViewDefinitions();

}  // namespace quarvel::resident
