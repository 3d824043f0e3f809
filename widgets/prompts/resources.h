// The widgets' resources folder (Icons/, Cursors/): an absolute path, the "widgets" folder beside the
// program unless the program sets another. Nothing changes the working directory to find them.
#pragma once

#include <string>

namespace OstrandWidgets {

void set_resources_folder(const std::string& folder);
const std::string& resources_folder();
// The absolute path of a resource given relative to the folder ("Icons/addPoint.png").
std::string resource_path(const std::string& relative);

} // namespace OstrandWidgets
