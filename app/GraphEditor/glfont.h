// Short ASCII labels in OpenGL: the first 128 character codes of a TrueType font rendered once into one
// texture and one display list each, so that a line of text is one list call per byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace glfont {

class font_t {
public:
    // Renders the font file at `height` points (96 dots per inch) into the current GL context; throws a
    // runtime error when FreeType cannot read the file.
    font_t(const char* file_name, unsigned height);
    // Frees the lists and textures when the context they were made in is current; in any other they would
    // be another's, so they are left to go with their own context.
    virtual ~font_t();
    font_t(const font_t&) = delete;
    font_t& operator=(const font_t&) = delete;

    // Draws the printf-formatted text at (x, y) with the current colour; lines go down by height / 0.63.
    void print(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // The width of the formatted text's widest line in the units `print` draws in.
    float text_width(const char* format, ...) __attribute__((format(printf, 2, 3)));

    float height() const { return height_; }
    const std::vector<std::uint64_t>& advances() const { return advances_; }

    // The text's lines as drawn: cut to 255 bytes, split at line feeds, bytes of 128 or more as "~".
    static std::vector<std::string> lines_of(const char* text);
    // The widest line's advance sum.
    static float width_of(const std::vector<std::uint64_t>& advances, const std::vector<std::string>& lines);

private:
    float height_;
    const void* context_; // the GL context the lists and textures were made in
    std::array<unsigned, 128> textures_{};
    unsigned list_base_ = 0;
    std::vector<std::uint64_t> advances_;
};

} // namespace glfont
