// What the model importers ask of the user and show while they work: the units question, progress
// dialogs and message boxes, and where they log. The application installs the toolkit's dialogs and its
// own log; tests install their own answers and read what was shown. Without an installed one, units answer
// 1 metre per unit, progress is not shown, and messages and log lines go to the standard error stream.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace dorevezuvi {

class import_progress_t {
public:
    virtual ~import_progress_t() = default;
    virtual void update(int value, const std::string& message) = 0;
    // True once the user asked to stop; the importers' dialogs have no cancel button, so the toolkit's
    // answer stays false.
    virtual bool cancelled() const { return false; }
};

enum class message_icon { information, warning, error };

class import_ui_t {
public:
    virtual ~import_ui_t() = default;
    // The model's size on three axes in the order shown, the detected unit's name (empty when none) and
    // whether it was detected; answers metres per model unit.
    virtual float ask_units(const std::array<float, 3>& size, const std::string& unit_name, bool detected) = 0;
    virtual std::unique_ptr<import_progress_t> open_progress(const std::string& title, int maximum) = 0;
    virtual void message(const std::string& text, const std::string& caption, message_icon icon) = 0;
    // A line for the program's log: what an import left out, and why.
    virtual void log(const std::string& line);
    // Where the model library writes its own log, "assimp_log.txt": the folder of the program's log. Empty
    // (the default) stands for the working folder.
    virtual std::filesystem::path log_folder() { return {}; }
};

// The installed seam (a headless default when none is installed); `install` returns the previous one.
import_ui_t& import_ui();
std::shared_ptr<import_ui_t> install_import_ui(std::shared_ptr<import_ui_t> ui);

// Metres per unit for the unit names the importers detect ("millimeters" ... "miles"), 1 for any other.
float metres_per_unit(const std::string& unit_name);

} // namespace dorevezuvi
