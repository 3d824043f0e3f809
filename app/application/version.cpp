// The one release descriptor of the process.
#include "app/application/version.h"

#include <filesystem>
#include <memory>

namespace dorevezuvi {
namespace {
// Holds the single vers_release_t of the process, which get_vers hands out as a plain pointer
// while this shared_ptr keeps ownership; the full name joins product_name and version_number.
const std::shared_ptr<vers_t> instance = std::make_shared<vers_release_t>();
}

std::wstring vers_release_t::folder_name() const { return std::filesystem::path("QuorvelRT").wstring(); }
std::string vers_release_t::product_name() const { return "Quorvel RT"; }
std::string vers_release_t::product_name_version() const { return product_name() + " " + version_number; }

vers_t* get_vers() { return instance.get(); }

} // namespace dorevezuvi
