// Feeds arbitrary bytes as an icon file through the loading of tool icons, their recolouring into a tool
// bar item and the opaque tinting: nothing may crash or read out of bounds, whatever the file holds.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/attribute_editor/icon_recolouring.h"
#include "app/main_window/tool_bar_items.h"

namespace {

const std::string& icon_path()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/fuzz_icon_files-" + std::to_string(getpid()) + ".png";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer toolkit;
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false); // unreadable files are expected here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (std::FILE* file = std::fopen(icon_path().c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    const wxBitmapBundle icon = dorevezuvi::load_icon(icon_path());
    wxAuiToolBarItem item;
    item.SetBitmap(icon);
    item.SetDisabledBitmap(icon);
    dorevezuvi::recolour_tool(item);
    if (icon.IsOk()) {
        wxImage image = icon.GetBitmap(icon.GetDefaultSize()).ConvertToImage();
        dorevezuvi::tint_icon_image(image, wxColour(20, 20, 20), wxColour(70, 70, 70));
    }
    return 0;
}
