// Reader and writer of project files.
#include "app/application/project_file.h"

#include <fstream>
#include <random>

#include "app/application/message_box.h"
#include "object_model/basic_serializer.h"
#include "object_model/streams.h"

namespace dorevezuvi {
namespace fs = std::filesystem;
namespace {

void put_word(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t get_word(const unsigned char* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

fs::path temporary_beside(const fs::path& path)
{
    std::random_device seed;
    return path.parent_path() / (path.filename().string() + ".tmp" + std::to_string(seed() % 1000000));
}

// What a save moved before it renamed the new file into place, for a failure to put back.
struct moved_aside_t {
    fs::path backup;  // the old file's ".bak" name, empty when the old file stayed where it was
    fs::path earlier; // where the earlier backup waits until the save is done, empty when there was none
};

// Moves an existing file to its ".bak" name, the earlier backup first to a temporary name beside it (the
// save removes it once the new file is in place). A failure is reported, leaves both where they were, and
// the save goes on.
moved_aside_t keep_backup(const fs::path& path, const file_move_function& move)
{
    std::error_code error;
    if (!fs::exists(path, error))
        return {};
    moved_aside_t moved;
    const fs::path bak = backup_path(path);
    const fs::file_status earlier = fs::symlink_status(bak, error);
    error.clear(); // no earlier backup is no error
    if (fs::is_directory(earlier)) {
        fs::remove(bak, error); // an empty folder there goes; one that holds files stays, and no backup is made
    } else if (fs::exists(earlier)) {
        const fs::path waiting = temporary_beside(bak);
        move(bak, waiting, error);
        if (!error)
            moved.earlier = waiting;
    }
    if (!error)
        move(path, bak, error);
    if (error) {
        std::error_code ignored;
        if (!moved.earlier.empty())
            move(moved.earlier, bak, ignored);
        show_message("Can't create .bak file!", "Message");
        return {};
    }
    moved.backup = bak;
    return moved;
}

// After a failed last rename: the old file goes back to its name, then the earlier backup to its own.
void put_back(const fs::path& path, const moved_aside_t& moved, const file_move_function& move)
{
    if (moved.backup.empty())
        return;
    std::error_code error;
    move(moved.backup, path, error);
    if (error)
        throw std::runtime_error("Can't save file! The file as it was is kept as " + moved.backup.string());
    if (moved.earlier.empty())
        return;
    move(moved.earlier, moved.backup, error);
    if (error)
        throw std::runtime_error("Can't save file! Its earlier backup is kept as " + moved.earlier.string());
}

} // namespace

fs::path backup_path(const fs::path& path)
{
    return path.parent_path() / (path.filename().string() + ".bak");
}

void read_project_file(const iface::iptr<iface::i_object_factory_t>& registry, const fs::path& path,
                       iface::iptr<GraphEditor::i_graph_t>& out)
{
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!file->is_open())
        throw std::runtime_error("Can't open file!");
    read_project_stream(registry, file, out);
}

void read_project_stream(const iface::iptr<iface::i_object_factory_t>& registry, const std::shared_ptr<std::istream>& stream,
                         iface::iptr<GraphEditor::i_graph_t>& out)
{
    iface::iptr<iface::i_istream_t> input;
    iface::basic_istream_t::create(nullptr, stream, iface::i_istream_t::iid, input.slot());
    unsigned char header[project_header_size];
    input->read(header, sizeof header);
    if (get_word(header) != project_file_magic || get_word(header + 16) != project_header_size)
        throw unrecognized_format();
    const std::uint32_t version = get_word(header + 4) << 16 | get_word(header + 8) << 8 | get_word(header + 12);
    iface::iptr<iface::i_serializer_t> serializer;
    iface::basic_serializer_t::create_reader(nullptr, input, registry, static_cast<std::int32_t>(version),
                                             iface::i_serializer_t::iid, serializer.slot());
    iface::iptr<iface::i_serializable_t> root;
    serializer->read_object(root);
    auto graph = iface::query<GraphEditor::i_graph_t>(root);
    if (!graph)
        throw std::runtime_error("Can't open file!");
    out = graph;
}

void write_project_file(const fs::path& path, bool backup, const iface::iptr<iface::i_unknown_t>& root,
                        const file_move_function& given_move)
{
    auto serializable = iface::query<iface::i_serializable_t>(root);
    if (!serializable)
        throw std::runtime_error("the project root cannot be saved");
    const file_move_function move = given_move ? given_move : [](const fs::path& from, const fs::path& to, std::error_code& error) {
        fs::rename(from, to, error);
    };
    // A folder in the file's place would be moved to the ".bak" name, or fail the last rename after the backup.
    std::error_code unknown;
    if (fs::is_directory(path, unknown))
        throw std::runtime_error("Can't save file! " + path.string() + " is a folder");
    const fs::path temporary = temporary_beside(path);
    try {
        auto file = std::make_shared<std::ofstream>(temporary, std::ios::binary | std::ios::trunc);
        if (!file->is_open())
            throw std::runtime_error("Can't save file!");
        {
            iface::iptr<iface::i_ostream_t> output;
            iface::basic_ostream_t::create(nullptr, std::static_pointer_cast<std::ostream>(file),
                                           iface::i_ostream_t::iid, output.slot());
            unsigned char header[project_header_size];
            const std::uint32_t words[] = {project_file_magic, 1, 2, 4, project_header_size, 0};
            for (int i = 0; i < 6; ++i)
                put_word(header + 4 * i, words[i]);
            output->write(header, sizeof header);
            iface::iptr<iface::i_serializer_t> serializer;
            iface::basic_serializer_t::create_writer(nullptr, output, application_stream_version,
                                                     iface::i_serializer_t::iid, serializer.slot());
            serializer->write_object(serializable);
        }
        file->close();
        if (file->fail())
            throw std::runtime_error("Can't save file!");
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    const moved_aside_t moved = backup ? keep_backup(path, move) : moved_aside_t{};
    std::error_code error, ignored;
    move(temporary, path, error);
    if (error) {
        fs::remove(temporary, ignored);
        put_back(path, moved, move);
        throw std::runtime_error("Can't save file!");
    }
    if (!moved.earlier.empty())
        fs::remove(moved.earlier, ignored);
}

} // namespace dorevezuvi
