// Reading and writing spectrum text files.
#include "widgets/wavelength_curves/curve_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace OstrandWidgets {
namespace {

// CR counts as a blank here because read_spectrum_text drops at most one CR before a line break.
// LF is left out, as lines are already split on it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one number at `at`: optional sign, digits with an optional ".", optional exponent. False when the
// text there is no number, or one that is not a finite 32-bit float.
bool read_number(const char*& at, const char* end, float& value)
{
    // The scan runs on a copy, and `at` and `value` are written only on success, so a refused text
    // leaves both as they were.
    const char* p = at;
    const char* start = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        // std::from_chars takes no leading "+", so the sign is handled by hand and parsing starts
        // after it.
        start = p;
    }
    size_t digits = 0;
    while (p < end && is_digit(*p))
        ++p, ++digits;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && is_digit(*p))
            ++p, ++digits;
    }
    // Without this test "inf" and "nan" would reach from_chars, which accepts them. It also
    // refuses a lone "-" or ".", while ".5" and "2." pass with one digit.
    if (digits == 0)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* exponent = p + 1;
        if (exponent < end && (*exponent == '+' || *exponent == '-'))
            ++exponent;
        // An exponent counts only when it has a digit. In "5e" the number is 5 and `p` stays on
        // the "e", which then ends the line for the caller.
        if (exponent < end && is_digit(*exponent)) {
            p = exponent;
            while (p < end && is_digit(*p))
                ++p;
        }
    }
    float parsed = 0;
    const auto result = std::from_chars(start, p, parsed, std::chars_format::general);
    // from_chars reports overflow and underflow with the same error and stores no value, so the
    // exponent's sign tells them apart: 1e39 is refused, while 1e-50 becomes 0.
    if (result.ec == std::errc::result_out_of_range) {
        // too small for a float reads as zero; too large is no float
        const char* e = std::find_if(start, p, [](char c) { return c == 'e' || c == 'E'; });
        if (e == p || e + 1 >= p || e[1] != '-')
            return false;
        parsed = 0;
    } else if (result.ec != std::errc() || result.ptr != p || !std::isfinite(parsed)) {
        return false;
    }
    // The sign goes on last, so "-1e-50" gives -0.0.
    value = negative ? -parsed : parsed;
    at = p;
    return true;
}

} // namespace

spectrum_table read_spectrum_text(std::string_view text, bool micrometres)
{
    spectrum_table table;
    // The size is checked before any scanning, so text over the limit costs nothing to refuse,
    // whatever it holds.
    if (text.size() > max_spectrum_file_bytes) {
        table.too_large = true;
        return table;
    }
    bool header_read = false;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* line_end = std::find(p, end, '\n');
        const char* content_end = line_end;
        // One CR is dropped both before an LF and at the very end of the text. Otherwise a bare CR
        // LF line would count as non-empty and could be taken for the header.
        if (content_end > p && content_end[-1] == '\r' && content_end != end)
            --content_end;
        else if (content_end == end && content_end > p && content_end[-1] == '\r')
            --content_end;
        if (content_end > p) {
            if (!header_read) {
                // Set before the words are split, so a first line made of blanks alone still uses
                // up the header and leaves it without words.
                header_read = true;
                const char* word = p;
                while (word < content_end) {
                    while (word < content_end && is_blank(*word))
                        ++word;
                    const char* word_end = word;
                    while (word_end < content_end && !is_blank(*word_end))
                        ++word_end;
                    if (word_end > word)
                        table.header.emplace_back(word, word_end);
                    word = word_end;
                }
            } else {
                const char* at = p;
                size_t column = 0;
                for (;;) {
                    while (at < content_end && is_blank(*at))
                        ++at;
                    float value = 0;
                    // The first text that is no number drops the rest of its line but keeps what
                    // was read before it: "1 2 abc 3" stores 1 and 2.
                    if (at >= content_end || !read_number(at, content_end, value))
                        break;
                    // A column is created only when there is a number to put in it, so `column` is
                    // at most one past the last existing column and no column starts out empty.
                    if (column == table.columns.size())
                        table.columns.emplace_back();
                    auto& target = table.columns[column];
                    if (target.size() >= max_spectrum_points) {
                        // The partly filled table is replaced, so too_large never comes with
                        // header words or numbers.
                        table = spectrum_table{};
                        table.too_large = true;
                        return table;
                    }
                    // Micrometres become nanometres in column 0 alone: 0.4 is stored as 400, and a
                    // value of 1.5 beside it stays 1.5.
                    target.push_back(column == 0 && micrometres ? value * 1000.0f : value);
                    ++column;
                }
            }
        }
        // The last line may have no LF; stepping over one there would put `p` past the end.
        p = line_end == end ? end : line_end + 1;
    }
    // Without columns this stays at the maximum, which does no harm because the resize loop then
    // has nothing to run over. With lengths 3, 2 and 1, each column is cut to 1.
    size_t shortest = std::numeric_limits<size_t>::max();
    for (const auto& column : table.columns)
        shortest = std::min(shortest, column.size());
    for (auto& column : table.columns)
        column.resize(shortest);
    return table;
}

std::string format_spectrum_number(float value)
{
    // Six significant digits need about a dozen characters at most, as in "-1.23457e-38", so the
    // result of to_chars is used without an error check.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string format_spectrum_text(const std::vector<float>& lambdas, const std::vector<float>& values)
{
    std::string text = "lambdas values\r\n";
    // Lists of different length are written up to the shorter one, so no index runs past either.
    const size_t count = std::min(lambdas.size(), values.size());
    text.reserve(text.size() + count * 24);
    for (size_t i = 0; i < count; ++i) {
        text += format_spectrum_number(lambdas[i]);
        text += ' ';
        text += format_spectrum_number(values[i]);
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> value_column_names(const spectrum_table& table)
{
    std::vector<std::string> names;
    // This also protects the `size() - 1` below, which would wrap round to a huge number for a
    // table without columns.
    if (table.columns.size() < 2)
        return names;
    // Name i belongs to column i + 1, because the wavelength heading is skipped. Header "wl n k"
    // over three columns gives n and k; "wl n" over three columns gives just n.
    for (size_t i = 1; i < table.header.size() && names.size() < table.columns.size() - 1; ++i)
        names.push_back(table.header[i]);
    return names;
}

bool usable_spectrum_table(const spectrum_table& table)
{
    // Looking at the first column is enough because read_spectrum_text cuts the columns to one
    // length.
    return !table.too_large && table.columns.size() >= 2 && !table.columns.front().empty();
}

spectrum_table read_spectrum_file(const std::string& path, bool micrometres)
{
    spectrum_table table;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return table;
    struct stat status {};
    // Opening a folder for reading can succeed, so the type is checked on the open file. Anything
    // but a regular file gives an empty table without too_large.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(file);
        return table;
    }
    if (size_t(status.st_size) > max_spectrum_file_bytes) {
        std::fclose(file);
        table.too_large = true;
        return table;
    }
    std::string bytes;
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
        // The size from fstat can be out of date if the file grows meanwhile. Stopping just above
        // the limit bounds the memory used, and read_spectrum_text then sets too_large.
        if (bytes.size() > max_spectrum_file_bytes)
            break;
    }
    // fread returns 0 both at the end and on an error, and ferror has to be asked before fclose
    // ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return table;
    return read_spectrum_text(bytes, micrometres);
}

bool write_spectrum_file(const std::string& path, const std::vector<float>& lambdas, const std::vector<float>& values)
{
    const std::string text = format_spectrum_text(lambdas, values);
    // The temporary file shares the target's folder, so the rename stays within one file system
    // and replaces the old file in one step.
    std::string temporary = path + ".XXXXXX";
    // mkstemp fills in the X characters in place, so `temporary` holds the real name for the
    // rename and the removal below.
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    // mkstemp creates files that only their owner can read; this gives the export ordinary
    // permissions.
    fchmod(descriptor, 0644);
    size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        // write may take fewer bytes than asked, so the loop goes on from `written` until the
        // whole text is out.
        const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n <= 0) {
            ok = false;
            break;
        }
        written += size_t(n);
    }
    // Closing can report a delayed write error, so it is checked before the rename puts the new
    // file in place.
    if (::close(descriptor) != 0)
        ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

} // namespace OstrandWidgets
