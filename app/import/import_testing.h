// What the importers' tests share: a user-interface seam that answers the units question with a set
// scale and records every dialog and log line, and a private folder for the files a test writes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/GraphEditor/queries.h"
#include "app/commands/commands_testing.h"
#include "app/import/import_ui.h"
#include "core/api/mesh.h"

namespace dorevezuvi::testing {

// Its own type comment would repeat little: each call is appended to a public vector, so a test
// reads the records back in call order. A progress dialog is handed out as a progress_t that
// writes into this recorder, so the recorder must outlive every dialog it opened.
struct recording_ui_t final : import_ui_t {
    struct units_question_t {
        std::array<float, 3> size;
        std::string unit;
        bool detected;
    };
    struct progress_t final : import_progress_t {
        progress_t(recording_ui_t& ui, std::size_t index) : ui(ui), index(index) {}
        void update(int value, const std::string& message) override
        {
            // Goes through the index because a later open_progress can reallocate the vector,
            // which would leave a stored pointer or reference to the record dangling.
            ui.progress[index].updates.emplace_back(value, message);
        }
        recording_ui_t& ui;
        std::size_t index;
    };
    struct progress_record_t {
        std::string title;
        int maximum;
        std::vector<std::pair<int, std::string>> updates;
    };
    struct message_t {
        std::string text, caption;
        message_icon icon;
    };

    float ask_units(const std::array<float, 3>& size, const std::string& unit, bool detected) override
    {
        units.push_back({size, unit, detected});
        return scale;
    }
    std::unique_ptr<import_progress_t> open_progress(const std::string& title, int maximum) override
    {
        progress.push_back({title, maximum, {}});
        return std::make_unique<progress_t>(*this, progress.size() - 1);
    }
    void message(const std::string& text, const std::string& caption, message_icon icon) override
    {
        messages.push_back({text, caption, icon});
    }
    void log(const std::string& line) override { logged.push_back(line); }
    std::filesystem::path log_folder() override { return library_log_folder; }

    float scale = 1.0f;
    std::vector<std::string> logged;
    std::filesystem::path library_log_folder;
    std::vector<units_question_t> units;
    std::vector<progress_record_t> progress;
    std::vector<message_t> messages;
};

// Installs a recording seam for the test's lifetime.
struct ui_scope_t {
    // Declared before `previous`, whose initialiser installs it. Keeping a share here lets a test
    // set the scale beforehand and read the records afterwards. Nested scopes must end in reverse
    // order, or an outer recorder would be put back after its test.
    std::shared_ptr<recording_ui_t> ui = std::make_shared<recording_ui_t>();
    std::shared_ptr<import_ui_t> previous = install_import_ui(ui);
    ~ui_scope_t() { install_import_ui(previous); }
};

// A fresh folder under the temporary one, removed with everything in it.
struct temp_folder_t {
    std::filesystem::path path;
    temp_folder_t()
    {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a mutable string that
        // ends in them.
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-import-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~temp_folder_t()
    {
        std::error_code ignored;
        // With an error code, a file that can't be removed doesn't make the destructor throw.
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path write(const std::string& name, const std::string& text) const
    {
        const auto file = path / std::filesystem::u8path(name);
        // Binary mode keeps line endings byte for byte. The unnamed stream closes at the end of
        // this statement, so the text is written out before the path is returned.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};

inline std::string name_of(const iptr<iface::i_unknown_t>& item) { return get_node_display_name(item); }

// Serves the other interface types; for an i_unknown_t pointer the plain overload above is
// preferred.
template <class T>
std::string name_of(const iptr<T>& item)
{
    return get_node_display_name(iface::query<iface::i_unknown_t>(item));
}

inline GraphEditor::vector2f position_of(const iptr<GraphEditor::i_node_t>& node)
{
    return GraphEditor::shape_position(node);
}

// The node of `graph` named `name`, or null.
inline iptr<GraphEditor::i_node_t> named(const iptr<GraphEditor::i_graph_t>& graph, const std::string& name)
{
    // With duplicate names the first node in the graph's order wins.
    for (const auto& node : graph->nodes())
        if (name_of(node) == name)
            return node;
    return nullptr;
}

} // namespace dorevezuvi::testing
