// The toolkit's dialogs behind the model importers' seam: the units dialog parented to the main window,
// progress dialogs without a cancel button, and the application's message box.
#pragma once

namespace dorevezuvi {

void install_import_dialogs();

} // namespace dorevezuvi
