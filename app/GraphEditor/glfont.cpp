// The glyph font: FreeType renders, OpenGL keeps one texture and one display list per character.
#include "app/GraphEditor/glfont.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <GL/glew.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

namespace glfont {

namespace {

// Renders character codes 0 to 127 through FreeType and keeps a texture, a display list and an
// advance for each. The font_t constructor does all the FreeType work, so drawing needs only the
// GL objects and advances_. print and text_width format their arguments the same way and split
// them with lines_of, so a measured text is the text that gets drawn. Every byte leaving lines_of
// is below 128 and so always names one of the font's own lists. Construction and print need a
// current GL context; measuring does not.
unsigned power_of_two_at_least(unsigned value)
{
    // Starting at 1 turns 0 into 1, so a glyph without pixels still gets a one-texel texture; 5
    // goes 1, 2, 4, 8.
    unsigned result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

struct library_holder_t {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~library_holder_t()
    {
        // The face goes first because FT_Done_FreeType also destroys the library's faces. The null
        // tests cover a constructor that threw between the two set-up calls.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Formats into the 256-byte buffer that labels are drawn from: longer texts are cut at 255 bytes.
std::string format_label(const char* format, va_list arguments)
{
    if (!format)
        return std::string();
    char buffer[256];
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    if (written < 0)
        return std::string();
    // Copies up to the first zero byte, so a zero formatted with %c ends the label early.
    return std::string(buffer);
}

} // namespace

std::vector<std::string> font_t::lines_of(const char* text)
{
    // One line exists from the start, so back() is valid at once, and null or empty text yields
    // one empty line. A trailing line feed yields an empty last line.
    std::vector<std::string> lines(1);
    for (const char* at = text ? text : ""; *at; ++at) {
        // Plain char may be signed; without the cast, bytes from 128 up could compare as negative
        // and miss the "~" branch.
        const unsigned char byte = static_cast<unsigned char>(*at);
        if (byte == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(byte >= 128 ? '~' : static_cast<char>(byte));
    }
    return lines;
}

float font_t::width_of(const std::vector<std::uint64_t>& advances, const std::vector<std::string>& lines)
{
    std::uint64_t widest = 0;
    for (const auto& line : lines) {
        std::uint64_t sum = 0;
        for (const char c : line) {
            const auto code = static_cast<unsigned char>(c);
            // Codes beyond the table add nothing. With advances of 4 for "i" and 10 for the rest,
            // "ii\nabc" gives 8 and 30, so the result is 30.
            if (code < advances.size())
                sum += advances[code];
        }
        widest = std::max(widest, sum);
    }
    return static_cast<float>(widest);
}

font_t::font_t(const char* file_name, unsigned height)
    : height_(static_cast<float>(height)), context_(glXGetCurrentContext())
{
    library_holder_t freetype;
    if (FT_Init_FreeType(&freetype.library))
        throw std::runtime_error("FT_Init_FreeType failed");
    if (FT_New_Face(freetype.library, file_name, 0, &freetype.face))
        throw std::runtime_error("FT_New_Face failed (there is probably a problem with your font file)");
    // FreeType takes sizes in 1/64 point: a height of 30 is passed as 1920 and makes 40 pixels per
    // em at 96 dots per inch.
    FT_Set_Char_Size(freetype.face, static_cast<FT_F26Dot6>(height) * 64, static_cast<FT_F26Dot6>(height) * 64, 96, 96);

    list_base_ = glGenLists(128);
    glGenTextures(128, textures_.data());
    try {
        for (unsigned code = 0; code < 128; ++code) {
            // A character the font lacks has index 0, the font's missing-glyph picture, so it
            // still gets a list.
            if (FT_Load_Glyph(freetype.face, FT_Get_Char_Index(freetype.face, code), FT_LOAD_DEFAULT))
                throw std::runtime_error("FT_Load_Glyph failed");
            FT_Glyph glyph;
            if (FT_Get_Glyph(freetype.face->glyph, &glyph))
                throw std::runtime_error("FT_Get_Glyph failed");
            std::unique_ptr<FT_GlyphRec_, void (*)(FT_Glyph)> held(glyph, FT_Done_Glyph);
            FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1);
            // The conversion destroyed the old glyph and put the bitmap glyph in its place, so the
            // holder must drop the old pointer without freeing it and take the new one.
            held.release();
            held.reset(glyph);
            auto* bitmap_glyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
            const FT_Bitmap& bitmap = bitmap_glyph->bitmap;
            const unsigned width = bitmap.width, rows = bitmap.rows;
            const unsigned w = power_of_two_at_least(width), h = power_of_two_at_least(rows);
            std::vector<unsigned char> texels(2u * w * h, 0);
            for (unsigned i = 0; i < rows; ++i)
                for (unsigned j = 0; j < width; ++j) {
                    const unsigned char value = bitmap.buffer[i * static_cast<unsigned>(bitmap.pitch) + j];
                    // Each texel is a luminance and alpha pair, both set to the coverage. With w =
                    // 8, row 1, column 2 starts at byte 2 * (2 + 8) = 20; the padding stays zero
                    // and transparent.
                    texels[2 * (j + i * w)] = value;
                    texels[2 * (j + i * w) + 1] = value;
                }
            glBindTexture(GL_TEXTURE_2D, textures_[code]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, static_cast<GLint>(w), static_cast<GLint>(h), GL_LUMINANCE_ALPHA,
                              GL_UNSIGNED_BYTE, texels.data());

            // Only the used part of the padded texture is mapped: a glyph 5 wide in a texture 8
            // wide has s = 0.625.
            const float s = static_cast<float>(width) / static_cast<float>(w);
            const float t = static_cast<float>(rows) / static_cast<float>(h);
            const auto advance = static_cast<std::uint64_t>(freetype.face->glyph->advance.x >> 6);
            glNewList(list_base_ + code, GL_COMPILE);
            glBindTexture(GL_TEXTURE_2D, textures_[code]);
            glPushMatrix();
            glTranslatef(static_cast<float>(bitmap_glyph->left), 0, 0);
            // Moves the quad's bottom to its place relative to the baseline: top 7 with 10 rows
            // gives -3, a descender.
            glTranslatef(0, static_cast<float>(bitmap_glyph->top) - static_cast<float>(rows), 0);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2f(0, static_cast<float>(rows));
            glTexCoord2f(0, t);
            glVertex2f(0, 0);
            glTexCoord2f(s, t);
            glVertex2f(static_cast<float>(width), 0);
            glTexCoord2f(s, 0);
            glVertex2f(static_cast<float>(width), static_cast<float>(rows));
            glEnd();
            glPopMatrix();
            // Comes after the pop so that the step starts from the pen position, not the shifted
            // quad, and stays in the matrix for the next glyph's list.
            glTranslatef(static_cast<float>(advance), 0, 0);
            glEndList();
            advances_.push_back(advance);
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the GL objects are freed here.
        glDeleteLists(list_base_, 128);
        glDeleteTextures(128, textures_.data());
        throw;
    }
}

font_t::~font_t()
{
    // Null needs its own test: with no context current either, the comparison alone would let the
    // deletes through.
    if (!context_ || glXGetCurrentContext() != context_)
        return;
    glDeleteLists(list_base_, 128);
    glDeleteTextures(128, textures_.data());
}

void font_t::print(float x, float y, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = format_label(format, arguments);
    va_end(arguments);
    const float spacing = height_ / 0.63f;

    glPushAttrib(GL_LIST_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glListBase(list_base_);
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const auto lines = lines_of(text.c_str());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        glPushMatrix();
        glLoadIdentity();
        // The offset is multiplied in ahead of the caller's matrix, so it applies in eye space,
        // while the glyphs pass through the caller's scale. At height 30 the second line is 47.6
        // lower.
        glTranslatef(x, y - static_cast<float>(i) * spacing, 0);
        glMultMatrixf(modelview);
        glCallLists(static_cast<GLsizei>(lines[i].size()), GL_UNSIGNED_BYTE, lines[i].data());
        glPopMatrix();
    }
    glPopAttrib();
}

float font_t::text_width(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = format_label(format, arguments);
    va_end(arguments);
    return width_of(advances_, lines_of(text.c_str()));
}

} // namespace glfont
