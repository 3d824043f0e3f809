// Feeds arbitrary bytes to the start-up's settings load and migration.
#include <cstdint>
#include <sstream>

#include "app/application/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    iface::any_map settings;
    dorevezuvi::put_settings_defaults(settings);
    try {
        dorevezuvi::read_settings_stream(stream, settings);
    } catch (const std::exception&) {
    }
    dorevezuvi::migrate_settings(settings, "normal"); // never throws after a load, whatever it held
    return 0;
}
