/*
 * Turns text files of wavelength samples into graph nodes, either one node for a plain spectrum or
 * a pair for refractive index and absorption. An import reads the file into a spectrum_samples_t,
 * checks it as a whole, creates the nodes and fills them, then returns a command that the caller
 * still has to run. The reader skips lines it can't use, so the check afterwards is what rejects
 * an incomplete or inconsistent file, and it has to pass before the lists reach a node. Failures
 * found here are thrown as std::runtime_error.
 */
#include "app/import/wavelength_files.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include <boost/lexical_cast.hpp>

#include "app/GraphEditor/commands.h"
#include "app/commands/commands.h"
#include "core/api/ids.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi {

namespace api = quorvel::api;
using iface::iptr;

namespace {

constexpr std::size_t line_limit = 2000; // a line holds at most 1999 characters

// Runs of separators count as one, so "min = 4e-7" gives "min" and "4e-7". A '#' starts a comment
// where it begins a token: "400, 0.5 # lamp" gives two tokens, while "a#b" stays whole.
std::vector<std::string> tokens_of(const std::string& line)
{
    std::vector<std::string> tokens;
    const char* separators = " ,\n\t=:";
    std::size_t at = line.find_first_not_of(separators);
    while (at != std::string::npos) {
        const std::size_t end = line.find_first_of(separators, at);
        std::string token = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (token[0] == '#')
            break;
        tokens.push_back(std::move(token));
        at = end == std::string::npos ? end : line.find_first_not_of(separators, end);
    }
    return tokens;
}

// The whole token must convert, so "12nm" is refused. "nan" and "inf" do convert, which is why the
// lists are tested with finite() later.
bool number(const std::string& token, float& out)
{
    return boost::conversion::try_lexical_convert(token, out);
}

// Nanometres, with 350 excluded and 830 included. NaN fails both comparisons and is dropped.
bool in_range(float w) { return w > 350.0f && w <= 830.0f; }

// The limit holds for each list separately, and is tested before adding so that a list can't grow
// past it.
void push(std::vector<float>& list, float value)
{
    if (list.size() >= std::size_t(api::max_spectrum_samples))
        throw std::runtime_error("Invalid values");
    list.push_back(value);
}

// Handles a two-token line, which is either a setting or a sample. A scale applies to the sample
// lines after it, so it has to precede them in the file.
void read_pair(spectrum_samples_t& s, spectrum_file_kind kind, const std::string& key, const std::string& value)
{
    float v = 0;
    // The first format line wins; for min, max and the scales a later line overwrites the earlier
    // one.
    if (s.format.empty() && key == "format")
        s.format = value;
    if (key == "min" && number(value, v))
        s.min = v;
    if (key == "max" && number(value, v))
        s.max = v;
    if (key == "wavelength-scale" && number(value, v))
        s.wavelength_scale = v;
    if (key == "value-scale" && number(value, v))
        s.value_scale = v;
    float k = 0;
    if (kind == spectrum_file_kind::spectrum) {
        if (number(key, k) && number(value, v)) {
            // The scale brings the file's unit to metres and 1e9 brings metres to nanometres: with
            // "wavelength-scale 1e-6", a key of 0.55 becomes about 550.
            const float w = 1e9f * s.wavelength_scale * k;
            if (in_range(w)) {
                push(s.wavelengths, w);
                push(s.values, s.value_scale * v);
            }
        }
    } else {
        // a key line ("value-scale 2") adds nothing: the extinction is taken only beside an index
        if (number(key, k)) {
            push(s.values, k);
            // If the second token is no number, k_values stays shorter than values and
            // check_spectrum_samples rejects the file.
            if (number(value, v))
                push(s.k_values, v);
        }
    }
}

bool finite(const std::vector<float>& list)
{
    for (float v : list)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Strict: a repeated wavelength fails too. Lists of zero or one element pass.
bool ascending(const std::vector<float>& list)
{
    for (std::size_t i = 1; i < list.size(); ++i)
        if (!(list[i - 1] < list[i]))
            return false;
    return true;
}

iptr<GraphEditor::i_node_t> spectrum_node(command_host_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                                          const std::string& name, float x, float y)
{
    return make_graph_node(iface::query<iface::i_unknown_t>(graph), controller.object_factory(), api::clsids::RegularSPD,
                           name, vector2f{{x, y}});
}

void fill(const iptr<GraphEditor::i_node_t>& node, const spectrum_samples_t& s, const std::vector<float>& values)
{
    auto spd = iface::query<api::i_regular_spd_t>(node);
    if (!spd)
        throw std::runtime_error("the spectrum node takes no samples");
    fill_spectrum(*spd, s, values);
}

// The error_code overload reports a missing path without throwing, so a missing file and a
// directory both end in the same "Can't open file!" error.
spectrum_samples_t read_file(const std::filesystem::path& path, spectrum_file_kind kind)
{
    std::error_code error;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, error))
        in.open(path);
    if (!in.is_open() || !in)
        throw std::runtime_error("Can't open file!");
    spectrum_samples_t samples = read_spectrum_samples(in, kind);
    check_spectrum_samples(samples, kind);
    return samples;
}

} // namespace

// Expects samples that passed check_spectrum_samples: values.size() is the count given for both
// arrays, so wavelengths must be as long as values. The values come separately because index and
// absorption share one wavelength list.
void fill_spectrum(api::i_regular_spd_t& spd, const spectrum_samples_t& s, const std::vector<float>& values)
{
    try {
        // min and max are in metres and wavelength-scale doesn't touch them: 4e-7 is passed on as
        // about 400.
        if (s.format == "min-max")
            spd.set_regular(std::int32_t(values.size()), 1e9f * s.min, 1e9f * s.max, values.data(), 1.0f);
        else
            spd.set_from_pairs(30, std::int32_t(values.size()), s.wavelengths.data(), values.data(), 1.0f);
    } catch (const std::invalid_argument&) {
        throw std::runtime_error("Invalid values");
    }
}

spectrum_samples_t read_spectrum_samples(std::istream& in, spectrum_file_kind kind)
{
    spectrum_samples_t s;
    std::string line;
    while (std::getline(in, line)) {
        // '\r' is not a separator, so in a file with Windows line ends it would stick to the last
        // token and make its conversion fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= line_limit)
            throw std::runtime_error("Line too long");
        const auto tokens = tokens_of(line);
        float a = 0, b = 0, c = 0;
        if (tokens.size() == 2) {
            read_pair(s, kind, tokens[0], tokens[1]);
        } else if (tokens.size() == 1 && kind == spectrum_file_kind::spectrum) {
            if (number(tokens[0], a))
                push(s.values, a);
        } else if (tokens.size() == 3 && kind == spectrum_file_kind::refraction_absorption) {
            if (number(tokens[0], a) && number(tokens[1], b) && number(tokens[2], c)) {
                const float w = 1e9f * s.wavelength_scale * a;
                // The three lists grow together or not at all, which keeps entry i of each on the
                // same wavelength.
                if (in_range(w)) {
                    push(s.wavelengths, w);
                    push(s.values, s.value_scale * b);
                    push(s.k_values, s.value_scale * c);
                }
            }
        }
    }
    return s;
}

// The reader accepts lines of either layout whatever the format says; here the lists are held
// against the declared format.
void check_spectrum_samples(const spectrum_samples_t& s, spectrum_file_kind kind)
{
    const bool nk = kind == spectrum_file_kind::refraction_absorption;
    if (s.format != "min-max" && s.format != (nk ? "wavelength-n-k" : "wavelength-value"))
        throw std::runtime_error("Invalid format");
    if (s.values.empty())
        throw std::runtime_error("Can't find any sample in spectrum file");
    if (!finite(s.values) || !finite(s.k_values))
        throw std::runtime_error("Invalid values");
    if (s.format == "min-max") {
        // Written as a negated comparison so that NaN is refused along with negative values.
        if (!(s.min >= 0))
            throw std::runtime_error("min wavelength missing");
        if (!(s.max >= 0))
            throw std::runtime_error("max wavelength missing");
        // an empty or reversed range would spread the values over no wavelengths at all
        if (!s.wavelengths.empty() || (nk && s.values.size() != s.k_values.size()) || !(s.min < s.max) ||
            !std::isfinite(1e9f * s.max))
            throw std::runtime_error("Invalid values");
        return;
    }
    // Catches files that mix layouts, such as a lone value among wavelength-value pairs, which
    // adds to values but not to wavelengths.
    if (s.wavelengths.size() != s.values.size() || (nk && s.k_values.size() != s.values.size()))
        throw std::runtime_error("Invalid values");
    // the resampling spans the first to the last wavelength: they must come in ascending order
    if (!ascending(s.wavelengths))
        throw std::runtime_error("Invalid values");
}

// The file is read and checked before the node is created, so a bad file leaves nothing behind.
// "sun.spd" gives a node named "sun spectrum".
iptr<iface::i_command_t> import_spectrum_file(const std::filesystem::path& path, command_host_t& controller,
                                              const vector2f& position, const iptr<GraphEditor::i_graph_t>& graph)
{
    const spectrum_samples_t samples = read_file(path, spectrum_file_kind::spectrum);
    auto node = spectrum_node(controller, graph, path.stem().u8string() + " spectrum", position[0], position[1]);
    fill(node, samples, samples.values);
    return GraphEditor::make_command<GraphEditor::add_node_command_t>(controller.event_handler(), node);
}

// Places the two nodes 10 units apart around the given position: x = 100 gives 95 and 105. Both
// are filled before the combined command is built, so an error in either one means that no command
// is returned.
iptr<iface::i_command_t> import_nk_spectrum_file(const std::filesystem::path& path, command_host_t& controller,
                                                 const vector2f& position, const iptr<GraphEditor::i_graph_t>& graph)
{
    const spectrum_samples_t samples = read_file(path, spectrum_file_kind::refraction_absorption);
    const std::string name = path.stem().u8string();
    auto refraction = spectrum_node(controller, graph, name + " refraction", position[0] - 5, position[1]);
    fill(refraction, samples, samples.values);
    auto first = GraphEditor::make_command<GraphEditor::add_node_command_t>(controller.event_handler(), refraction);
    auto absorption = spectrum_node(controller, graph, name + " absorption", position[0] + 5, position[1]);
    fill(absorption, samples, samples.k_values);
    auto second = GraphEditor::make_command<GraphEditor::add_node_command_t>(controller.event_handler(), absorption);
    return make_app_command<multi_command_t>(&controller, std::vector<iptr<iface::i_command_t>>{first, second});
}

} // namespace dorevezuvi
