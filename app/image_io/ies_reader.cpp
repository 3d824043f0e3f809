/*
 * Parses a photometric text file into angles and candela rows, then resamples them into a table of
 * directions. Parsing runs in file order over one stream: version line, keywords up to the TILT
 * line, then the numbers; valid is set when all of it succeeds. The conversion works on copies: it
 * completes the vertical range to 0..180 and the horizontal one to 0..360, builds one
 * interpolation table per horizontal angle, samples them over the grid and normalises the result.
 * A refusal at any step leaves the caller's table pointer as it was.
 */
#include "app/image_io/ies_reader.h"

#include <cmath>
#include <fstream>
#include <locale>

#include "app/image_io/sparse_sample_data.h"

namespace gil = boost::gil;

namespace {

// Lists longer than this are refused outright; shorter ones must still fit in what the file holds.
constexpr std::uint32_t max_angle_count = 1u << 16;

// A line without its line feed and without a carriage return before it.
void read_line(std::istream& stream, std::string& line)
{
    // getline fails when it extracts nothing at the end of the file, so a last line without a line
    // feed still counts as read.
    std::getline(stream, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Reads count numbers, each optionally followed directly by a comma; false when any is missing.
bool read_numbers(std::istream& stream, std::vector<double>& numbers, std::uint32_t count)
{
    // The comma must touch the number before it: "0,180" reads as two numbers, but in "0 ,180" the
    // second read meets the comma and fails.
    numbers.assign(count, 0.0);
    for (double& number : numbers) {
        if (!(stream >> number))
            return false;
        if (stream.peek() == ',')
            stream.get();
    }
    return true;
}

using sample_table = quorvel::sparse_sample_data_1d<float, float>;

// Equal neighbours pass. The negated comparison also turns down a NaN, for which <= is false.
bool non_decreasing(const std::vector<double>& values)
{
    for (std::size_t i = 1; i < values.size(); ++i)
        if (!(values[i - 1] <= values[i]))
            return false;
    return true;
}

}  // namespace

ies_file_t::ies_file_t(const std::string& name)
{
    version.clear();
    parse(name);
}

void ies_file_t::reset()
{
    version = "NONE";
    valid = false;
    keywords.clear();
    vertical_angles.clear();
    horizontal_angles.clear();
    candela.clear();
}

bool ies_file_t::parse(const std::string& name)
{
    reset();
    std::ifstream stream(name, std::ios::binary);
    if (!stream)
        return false;
    // The classic locale fixes the decimal point as a dot, whatever the program's global locale
    // is.
    stream.imbue(std::locale::classic());
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    // Holds the size of the whole file; read_photometric_data subtracts its position from it to
    // bound the counts.
    bytes_left_ = size > 0 ? std::uint64_t(size) : 0;

    std::string line;
    read_line(stream, line);
    if (contains(line, "IESNA")) {
        // "IESNA:LM-63-1995" gives "LM-63-1995"; without a colon the whole line is kept.
        const std::size_t colon = line.find(':');
        version = colon == std::string::npos ? line : line.substr(colon + 1);
    } else {
        version = "UNKNOWN";
    }
    valid = read_keywords(stream) && read_photometric_data(stream);
    return valid;
}

bool ies_file_t::read_keywords(std::istream& stream)
{
    if (stream.fail())
        return false;
    keywords.clear();
    std::string keyword, text, line;
    while (!stream.fail()) {
        // Remembered so that the TILT line can be read again: this loop just finds it, and
        // read_photometric_data checks it.
        const std::istream::pos_type position = stream.tellg();
        read_line(stream, line);
        if (stream.fail())
            break;
        if (contains(line, "TILT")) {
            stream.clear();
            stream.seekg(position);
            break;
        }
        const std::size_t open = line.find('[');
        const std::size_t close = line.find(']');
        if (open == std::string::npos || close == std::string::npos || open > close)
            continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        const std::string rest = line.substr(close + 1);
        // A keyword is stored when the next one begins, because [MORE] lines may still extend its
        // text. insert keeps the first entry, so a repeated keyword does not replace the earlier
        // text.
        if (!contains(line, "MORE") && !name.empty()) {
            if (!text.empty())
                keywords.insert({keyword, text});
            keyword = name;
            text = rest;
        } else {
            text += " " + rest;
        }
    }
    if (stream.fail())
        return false;
    // The last keyword has no successor to trigger its storing.
    keywords.insert({keyword, text});
    return true;
}

bool ies_file_t::read_photometric_data(std::istream& stream)
{
    if (stream.fail())
        return false;
    std::string line;
    read_line(stream, line);
    // Leading blanks are accepted since the text is searched for, but "TILT = NONE" is not.
    if (!contains(line, "TILT=NONE"))
        return false;
    // A header that cannot be read leaves the file invalid, never with counts that were never set.
    lamp_count = 0;
    vertical_angle_count = horizontal_angle_count = 0;
    if (!(stream >> lamp_count >> lumens_per_lamp >> candela_multiplier >> vertical_angle_count >>
          horizontal_angle_count >> photometric_type >> units_type >> width >> length >> height >> ballast_factor >>
          ballast_lamp_factor >> input_watts))
        return false;
    // The copies are 64 bits wide because 65536 * 65536, the largest product allowed, is 2^32 and
    // would wrap to 0 in 32 bits. The test must precede read_numbers, which allocates by count
    // before it reads.
    const std::uint64_t v = vertical_angle_count, h = horizontal_angle_count;
    const std::streamoff position = stream.tellg();
    // A failed tellg gives -1, which makes left 0 and so refuses the counts below.
    const std::uint64_t left = position >= 0 && std::uint64_t(position) <= bytes_left_ ? bytes_left_ - position : 0;
    // every number takes at least one byte of the file
    if (v == 0 || h == 0 || v > max_angle_count || h > max_angle_count || v * h + v + h > left)
        return false;
    if (!read_numbers(stream, vertical_angles, vertical_angle_count) ||
        !read_numbers(stream, horizontal_angles, horizontal_angle_count))
        return false;
    candela.clear();
    for (std::uint32_t j = 0; j < horizontal_angle_count; ++j) {
        std::vector<double> row;
        if (!read_numbers(stream, row, vertical_angle_count))
            return false;
        candela.push_back(std::move(row));
    }
    return true;
}

void ies_to_goniometric_table(const ies_file_t& file, std::shared_ptr<goniometric_table_t>& table)
{
    if (!file.valid || file.vertical_angles.empty() || file.horizontal_angles.empty() ||
        file.candela.size() != file.horizontal_angles.size())
        return;
    std::vector<double> V = file.vertical_angles;
    std::vector<double> H = file.horizontal_angles;
    std::vector<std::vector<double>> C = file.candela;

    // Angles that start below zero are shifted, so that -90..90 becomes 0..180.
    if (V.front() < 0)
        for (double& angle : V)
            angle += 90;
    // Unmeasured directions are dark. A list starting at 30 gains 29.999 and then 0, both with
    // value 0, so the intensity drops sharply at 30 and does not fade out towards 0. The far end
    // is treated alike: 90 gains 90.001 and 180.
    for (int pass = 0; pass < 2 && V.front() > 0; ++pass) {
        const double below = V.front() - 0.001;
        V.insert(V.begin(), pass == 0 && below > 0 ? below : 0.0);
        for (auto& row : C)
            row.insert(row.begin(), 0.0);
    }
    for (int pass = 0; pass < 2 && V.back() < 180; ++pass) {
        const double above = V.back() + 0.001;
        V.push_back(pass == 0 && above < 180 ? above : 180.0);
        for (auto& row : C)
            row.push_back(0.0);
    }
    if (H.front() != 0)
        return;
    // A single plane stands for a lamp that is the same all round; the copy at 90 lets the
    // mirroring below complete the circle.
    if (H.size() == 1) {
        H.push_back(90);
        C.push_back(C.front());
    }
    // The order matters, as the second mirror builds on the first: 0, 90 becomes 0, 90, 180 and
    // then 0, 90, 180, 270, 360. The last angle lies on the mirror itself and is not copied. A
    // list ending at 180 takes just the second step, and one ending at 360 neither.
    for (double mirror : {180.0, 360.0}) {
        if (H.back() != mirror / 2)
            continue;
        const std::size_t n = H.size();
        for (std::size_t i = n - 1; i-- > 0;) {
            H.push_back(mirror - H[i]);
            C.push_back(C[i]);
        }
    }
    // angles out of order would break the tables' search: such files are refused
    if (H.back() != 360 || !non_decreasing(V) || !non_decreasing(H))
        return;

    const float scale = float(file.candela_multiplier * file.ballast_factor * file.ballast_lamp_factor);
    std::vector<std::shared_ptr<sample_table>> planes;
    std::vector<float> positions(V.size()), values(V.size());
    for (std::size_t k = 0; k < V.size(); ++k)
        positions[k] = std::min(std::max(float(V[k]) / 180.0f, 0.0f), 1.0f);
    for (const auto& row : C) {
        for (std::size_t k = 0; k < V.size(); ++k)
            values[k] = float(row[k] * double(scale));
        planes.push_back(std::make_shared<sample_table>());
        planes.back()->set_samples(int(V.size()), positions.data(), values.data());
    }
    // This table turns an azimuth fraction into a fractional plane number. With planes at 0, 90,
    // 180, 270 and 360, the fraction 0.375 (135 degrees) gives 1.5, halfway between planes 1 and
    // 2.
    std::vector<float> azimuths(H.size()), indices(H.size());
    for (std::size_t j = 0; j < H.size(); ++j) {
        azimuths[j] = std::min(std::max(float(H[j]) / 360.0f, 0.0f), 1.0f);
        indices[j] = float(j);
    }
    sample_table azimuth;
    azimuth.set_samples(int(H.size()), azimuths.data(), indices.data());

    auto made = std::make_shared<goniometric_table_t>(512, 256, 0);
    const auto view = gil::view(*made);
    const float pi = 3.1415927f;
    const float d_theta = pi * (1.0f / 256.0f);
    const float d_phi = (pi + pi) * (1.0f / 512.0f);
    const int last_plane = int(H.size()) - 1;
    float total = 0.0f;
    for (int k = 0; k < 256; ++k) {
        // Rows run from the top down: row 0 lies near 180 degrees and row 255 near 0. The half
        // samples the middle of each cell.
        const float v = (float(255 - k) + 0.5f) / 256.0f;
        // the solid angle of a row grows with the sine of its polar angle
        const float weight = std::sin((1.0f - v) * pi);
        auto row = view.row_begin(k);
        for (int l = 0; l < 512; ++l) {
            const float u = (float(l) + 0.5f) / 512.0f;
            const float p = azimuth.evaluate(u);
            // The clamps keep both indices inside planes; at the last plane both name the same
            // one.
            const int i0 = std::min(std::max(int(std::floor(p)), 0), last_plane);
            const int i1 = std::min(i0 + 1, last_plane);
            const float a = planes[i0]->evaluate(v);
            const float b = planes[i1]->evaluate(v);
            float pixel = a + (p - float(i0)) * (b - a);
            if (pixel < 0.0f)
                pixel = 0.0f;
            row[l] = pixel;
            total = ((pixel * d_theta) * d_phi) * weight + total;
        }
    }
    // an all-dark or overflowing distribution has nothing to normalise: no table
    if (!(total > 0.0f) || !std::isfinite(total))
        return;
    // The total approximates the integral over the sphere, which is 4 pi for a constant 1. Scaling
    // to 4 pi therefore turns a uniform lamp into ones and cancels a common positive factor such
    // as the candela multiplier.
    const float factor = 12.566371f / total;
    for (int k = 0; k < 256; ++k) {
        auto row = view.row_begin(k);
        for (int l = 0; l < 512; ++l)
            gil::at_c<0>(row[l]) = gil::at_c<0>(row[l]) * factor;
    }
    // Assigned last, so that the caller sees a finished table or no change.
    table = made;
}
