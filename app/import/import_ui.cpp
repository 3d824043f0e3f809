/*
 * Keeps the one process-wide user interface that importers reach through import_ui(), and starts
 * it as a headless one that never waits for an answer. Installing another swaps the shared pointer
 * and hands the old one back, so a caller can restore it later.
 */
#include "app/import/import_ui.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace dorevezuvi {
namespace {

class silent_progress_t final : public import_progress_t {
public:
    void update(int, const std::string&) override {}
};

class headless_ui_t final : public import_ui_t {
public:
    float ask_units(const std::array<float, 3>&, const std::string&, bool) override { return 1.0f; }
    std::unique_ptr<import_progress_t> open_progress(const std::string&, int) override
    {
        return std::make_unique<silent_progress_t>();
    }
    void message(const std::string& text, const std::string& caption, message_icon) override
    {
        std::cerr << caption << ": " << text << '\n';
    }
};

// A local static is built on first use, so this works even when called during another file's
// static initialisation.
std::shared_ptr<import_ui_t>& installed()
{
    static std::shared_ptr<import_ui_t> ui = std::make_shared<headless_ui_t>();
    return ui;
}

} // namespace

void import_ui_t::log(const std::string& line) { std::cerr << line << '\n'; }

import_ui_t& import_ui() { return *installed(); }

std::shared_ptr<import_ui_t> install_import_ui(std::shared_ptr<import_ui_t> ui)
{
    // Null brings back the headless default, so import_ui() can dereference the pointer without a
    // check.
    if (!ui)
        ui = std::make_shared<headless_ui_t>();
    return std::exchange(installed(), std::move(ui));
}

float metres_per_unit(const std::string& unit_name)
{
    static const std::pair<const char*, float> table[] = {
        {"millimeters", 0.001f}, {"centimeters", 0.01f}, {"meters", 1.0f},     {"kilometers", 1000.0f},
        {"inches", 0.0254f},     {"feet", 0.3048f},      {"yards", 0.9144f},   {"miles", 1609.34f}};
    // The match is exact and case-sensitive: "feet" gives 0.3048, while "Feet" falls through to 1.
    for (const auto& [name, scale] : table)
        if (unit_name == name)
            return scale;
    return 1.0f;
}

} // namespace dorevezuvi
