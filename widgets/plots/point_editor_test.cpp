// The point-editing plot's rules without a display: insertion, hits, modes, clicks against drags, and the
// mapping to the painted view.
#include "widgets/plots/point_editor.h"

#include "widgets/prompts/prompts.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <wx/arrstr.h>
#include <wx/translation.h>

namespace OstrandWidgets {
namespace {

// The bytes of a message catalogue (the .mo format) holding the given translations.
std::string catalogue_bytes(std::vector<std::pair<std::string, std::string>> entries)
{
    // The entry with the empty original is the catalogue's header, and its charset line tells the
    // reader how to decode the translations. It goes first because the format keeps originals in
    // sorted order. The other entries stay in the caller's order, so list them sorted.
    entries.insert(entries.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
    const auto count = std::uint32_t(entries.size());
    // The header is seven 4-byte words, hence 28, and each table record takes 8 bytes. With two
    // translations count is 3, so the tables start at 28 and 52 and the texts at 76.
    const std::uint32_t originals = 28, translations = originals + 8 * count, texts = translations + 8 * count;
    std::vector<std::uint32_t> header = {0x950412de, 0, count, originals, translations, 0, texts};
    std::string table, strings;
    // A record holds a text's length without its closing zero, then its offset from the start of
    // the file. The offset is read from the size of strings, so the record must be made before the
    // text is appended.
    auto add = [&](const std::string& text) {
        const std::uint32_t entry[2] = {std::uint32_t(text.size()), std::uint32_t(texts + strings.size())};
        table.append(reinterpret_cast<const char*>(entry), sizeof entry);
        strings += text;
        strings += '\0';
    };
    // All originals go in before any translation. That makes two adjoining tables in one string,
    // where record n of the second translates record n of the first.
    for (const auto& entry : entries)
        add(entry.first);
    for (const auto& entry : entries)
        add(entry.second);
    return std::string(reinterpret_cast<const char*>(header.data()), header.size() * 4) + table + strings;
}

// Installs a catalogue of translations for the test's lifetime; the toolkit's lookup finds them.
class installed_catalogue {
public:
    // Replaces the global translations with a French set fed from memory. The language and the
    // loader must be set before AddCatalog, which uses both to find the catalogue.
    explicit installed_catalogue(std::vector<std::pair<std::string, std::string>> entries)
    {
        struct loader : wxTranslationsLoader {
            std::string bytes;
            wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
            {
                // The buffer only points at the loader's bytes, so that string has to stay alive
                // and unchanged while the catalogue is read from it.
                return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(bytes.data(), bytes.size()), domain);
            }
            wxArrayString GetAvailableTranslations(const wxString&) const override
            {
                // The answer is the same for every domain, so the French chosen in the constructor
                // finds a match.
                wxArrayString languages;
                languages.Add("fr");
                return languages;
            }
        };
        auto* catalogues = new loader;
        catalogues->bytes = catalogue_bytes(std::move(entries));
        auto* translations = new wxTranslations;
        translations->SetLanguage("fr");
        translations->SetLoader(catalogues);
        // The global takes ownership of the translations, as they did of the loader, so nothing
        // here deletes either. The local pointer stays valid for the next line.
        wxTranslations::Set(translations);
        loaded = translations->AddCatalog("test");
    }
    // Deletes the installed set together with its loader. Later lookups then give back the English
    // text.
    ~installed_catalogue() { wxTranslations::Set(nullptr); }
    bool loaded = false;
};

// One recorded call of on_selection. An index of -1 means that no point is selected any more.
struct selection_call {
    float x, y;
    int32_t index;
};

// Points (0,0) (10,10) (20,20) in a 220 x 120 view with a margin of 20: 9 pixels per x unit, 4 per y unit,
// so point (10,10) is at pixel (110, 60).
struct editor_fixture {
    // The points come before the view because the scales follow from their range. The callback and
    // the message box both capture this, so a fixture must stay where it was built. Calls made
    // during the setup are dropped, and tests count only their own.
    editor_fixture(std::vector<float> xs = {0, 10, 20}, std::vector<float> ys = {0, 10, 20})
    {
        editor.on_selection = [this](const kx::math::vec2<float>& p, int32_t i) { calls.push_back({p.x, p.y, i}); };
        editor.set_points(xs, ys);
        editor.update_view(20, 0, 0, 220, 120);
        calls.clear();
        previous_box = dorevezuvi::set_message_box([this](const std::string& text, const std::string& caption, long) {
            messages.push_back(caption + ": " + text);
            return long(dorevezuvi::message_ok);
        });
    }
    // With several fixtures alive, the newest receives the messages. They are destroyed in reverse
    // order, so each puts back the box it found.
    ~editor_fixture() { dorevezuvi::set_message_box(previous_box); }
    PointEditor editor;
    std::vector<selection_call> calls;
    std::vector<std::string> messages;
    dorevezuvi::message_box_function previous_box;
};

TEST(PointEditor, InsertionIndexKeepsXAscending)
{
    // A value already in the list gets its own index: 5 gives 3. For the two 3s any index from 1
    // to 3 would keep the order, but the test pins 2, between the twins.
    const std::vector<float> xs = {1, 3, 3, 5, 9};
    const std::pair<float, int32_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {9, 4}, {10, 5}};
    for (const auto& [x, index] : cases)
        EXPECT_EQ(PointEditor::insertion_index(xs, x), index) << x;
    EXPECT_EQ(PointEditor::insertion_index({}, 1), -1);
    EXPECT_EQ(PointEditor::insertion_index({4}, 4), 0);
    EXPECT_EQ(PointEditor::insertion_index({4}, 5), 1);
}

TEST(PointEditor, ViewMapsDataToPixelsAndBack)
{
    editor_fixture f;
    const plot_view& view = f.editor.view();
    // The margins leave 180 x 80 pixels for 20 units each way, which gives 9 and 4. Data y grows
    // upwards and pixels downwards: (0,0) is at pixel (20,100) and (20,20) at (200,20).
    EXPECT_FLOAT_EQ(view.x_scale, 9);
    EXPECT_FLOAT_EQ(view.y_scale, 4);
    EXPECT_EQ(f.editor.screen_x(10), 110);
    EXPECT_EQ(f.editor.screen_y(10), 60);
    EXPECT_FLOAT_EQ(f.editor.data_x(110), 10);
    EXPECT_FLOAT_EQ(f.editor.data_y(60), 10);
    // Each axis is measured by itself: 3 pixels off on both is still a hit, though the straight
    // distance is about 4.2. Exactly 4 pixels on one axis is a miss.
    EXPECT_EQ(f.editor.hit_test(f.editor.data_x(113), f.editor.data_y(57)), 1) << "3 pixels off";
    EXPECT_EQ(f.editor.hit_test(f.editor.data_x(114), f.editor.data_y(60)), -1) << "4 pixels off";

    // One axis without a usable range sets both scales to 1. The range may be zero, as with equal
    // values or a lone point, or too large for a float: from -3e38 to 3e38 is 6e38, which
    // overflows to infinity.
    struct flat_case {
        std::vector<float> xs, ys;
    } flats[] = {{{5, 5, 5}, {1, 2, 3}}, {{1, 2, 3}, {7, 7, 7}}, {{-3e38f, 3e38f}, {0, 1}}, {{1}, {1}}};
    for (const auto& c : flats) {
        editor_fixture flat(c.xs, c.ys);
        EXPECT_EQ(flat.editor.view().x_scale, 1);
        EXPECT_EQ(flat.editor.view().y_scale, 1);
    }
    editor_fixture far({0, 1e30f}, {0, 1});
    far.editor.update_view(20, 0, 0, 220, 120);
    EXPECT_LE(std::abs(far.editor.screen_x(-1e30f)), 1000020) << "clamped before conversion";
}

TEST(PointEditor, PointsThatAreNotFiniteAreLeftOut)
{
    // A bad x or a bad y drops the whole pair, so the two lists keep equal lengths. Pairs 1 and 2
    // go, pairs 0 and 3 stay.
    editor_fixture f({1, NAN, 3, 4}, {1, 2, INFINITY, 4});
    EXPECT_EQ(f.editor.xs(), (std::vector<float>{1, 4}));
    EXPECT_EQ(f.editor.ys(), (std::vector<float>{1, 4}));
}

TEST(PointEditor, AddModeMakesTwoStartingPointsAndInsertsInOrder)
{
    // A lone point gets a partner 1000 further in x and 1 higher in y: (5,2) brings (1005,3). An
    // empty list starts from x = 0.
    editor_fixture one({5}, {2});
    one.editor.set_mode(plot_mode_add);
    EXPECT_EQ(one.editor.xs(), (std::vector<float>{5, 1005}));
    EXPECT_EQ(one.editor.ys(), (std::vector<float>{2, 3}));
    editor_fixture none({}, {});
    none.editor.set_mode(plot_mode_add);
    EXPECT_EQ(none.editor.xs(), (std::vector<float>{0, 1000}));
    EXPECT_TRUE(none.calls.empty()) << "entering a mode calls nothing";

    editor_fixture f;
    f.editor.set_mode(plot_mode_add);
    f.editor.left_down(11, 60); // left of every point: x = -1
    f.editor.left_down(218, 60); // right of every point
    f.editor.left_down(110, 100); // the same x as point (10, 10)
    // Adding points leaves the view as it was last updated, so the same pixel still maps to the
    // stored value. Pixel 218 is (218 - 20) / 9 = 22.
    EXPECT_EQ(f.editor.xs().front(), f.editor.data_x(11));
    EXPECT_EQ(f.editor.xs().back(), f.editor.data_x(218));
    ASSERT_EQ(f.calls.size(), 3u);
    // Each index is the place at the time of the insertion. The second click finds four points and
    // goes to the end at 4. The third finds -1, 0, 10, 20, 22 and puts its 10 at 2.
    EXPECT_EQ(f.calls[0].index, 0);
    EXPECT_EQ(f.calls[1].index, 4);
    EXPECT_EQ(f.calls[2].index, 2) << "a duplicate x goes beside its twin";
    EXPECT_EQ(f.editor.selection(), (std::set<int32_t>{2}));
}

TEST(PointEditor, RemoveTakesEveryPointUnderTheMouseButNeedsThree)
{
    // The points at 10 and 10.2 lie 1.8 pixels apart in x and 0.8 in y, so one click reaches both.
    // They go together with a single callback.
    editor_fixture close({0, 10, 10.2f, 20}, {0, 10, 10.2f, 20});
    close.editor.set_mode(plot_mode_remove);
    close.editor.left_down(close.editor.screen_x(10), close.editor.screen_y(10));
    EXPECT_EQ(close.editor.xs(), (std::vector<float>{0, 20}));
    ASSERT_EQ(close.calls.size(), 1u);
    EXPECT_EQ(close.calls[0].index, -1);

    // This hits point 0 with two points left, so the removal is refused through the message box
    // and the list stays as it was.
    close.editor.left_down(20, 100);
    EXPECT_EQ(close.messages, (std::vector<std::string>{"Error: Can't remove ."}));
    EXPECT_EQ(close.editor.xs().size(), 2u);

    // both texts of the message go through the translation catalogue
    const installed_catalogue french({{"Can't remove .", "Suppression impossible ."}, {"Error", "Erreur"}});
    ASSERT_TRUE(french.loaded);
    close.messages.clear();
    close.editor.left_down(20, 100);
    EXPECT_EQ(close.messages, (std::vector<std::string>{"Erreur: Suppression impossible ."}));
}

TEST(PointEditor, ThreePixelsIsAClickAndFourADrag)
{
    editor_fixture click;
    click.editor.set_mode(plot_mode_move);
    click.editor.left_down(110, 60);
    EXPECT_EQ(click.editor.drag_state(), drag_pressed);
    // Up to 3 pixels on either axis the press remains a click: the mouse is not captured, and
    // releasing the button leaves the point alone.
    EXPECT_FALSE(click.editor.motion(113, 63).capture);
    click.editor.left_up(113, 63);
    EXPECT_EQ(click.editor.drag_state(), drag_idle);
    EXPECT_EQ(click.editor.xs()[1], 10) << "a click moves nothing";

    editor_fixture drag;
    drag.editor.set_mode(plot_mode_move);
    drag.editor.left_down(110, 60);
    // Four pixels on one axis are enough to start the drag. Only then is the window asked to
    // capture the mouse.
    const plot_reaction started = drag.editor.motion(114, 60);
    EXPECT_TRUE(started.capture);
    EXPECT_TRUE(started.refresh);
    int32_t left = 0, top = 0;
    ASSERT_TRUE(drag.editor.drag_box(left, top));
    EXPECT_EQ(left, 114 - 3);
    EXPECT_EQ(top, 60 - 3);
    // The drop position comes from the release, not from the last motion at 114: x = (119 - 20) /
    // 9 = 11, and 4 pixels up is one unit of y. The first callback came from the press, the second
    // from this drop.
    const plot_reaction ended = drag.editor.left_up(119, 56);
    EXPECT_TRUE(ended.release);
    EXPECT_FLOAT_EQ(drag.editor.xs()[1], 11);
    EXPECT_FLOAT_EQ(drag.editor.ys()[1], 11);
    ASSERT_EQ(drag.calls.size(), 2u);
    EXPECT_EQ(drag.calls[1].index, 1);
}

TEST(PointEditor, DraggingPastANeighbourReinsertsAndReportsTheOldIndex)
{
    editor_fixture f;
    f.editor.set_mode(plot_mode_move);
    f.editor.left_down(20, 100); // point 0 at (20, 100)
    f.editor.motion(200, 100);
    f.editor.left_up(200, 100); // x = 20: past point 1, beside point 2
    // Without the moved point the list is 10, 20, and its new x of 20 goes in at index 1. The
    // selection follows it there, while the callback still names index 0.
    EXPECT_EQ(f.editor.xs(), (std::vector<float>{10, 20, 20}));
    EXPECT_EQ(f.editor.selection(), (std::set<int32_t>{1}));
    EXPECT_EQ(f.calls.back().index, 0);

    f.editor.left_down(60, 10); // a miss keeps the selection
    EXPECT_EQ(f.editor.selection(), (std::set<int32_t>{1}));
    EXPECT_EQ(f.editor.drag_state(), drag_idle);
}

TEST(PointEditor, TypedMovesRightClicksAndLostCaptures)
{
    editor_fixture only({3}, {4});
    only.editor.set_mode(plot_mode_move);
    only.editor.update_view(20, 0, 0, 220, 120);
    only.editor.left_down(only.editor.screen_x(3), only.editor.screen_y(4));
    // A lone point is the edge case of a move: without it the list is empty, for which
    // insertion_index gives -1, yet the point must end up at index 0.
    EXPECT_TRUE(only.editor.move_selected_point(7, 8));
    EXPECT_EQ(only.editor.xs(), (std::vector<float>{7}));
    EXPECT_FALSE(only.editor.move_selected_point(NAN, 8));
    EXPECT_EQ(only.editor.xs(), (std::vector<float>{7}));

    editor_fixture f;
    EXPECT_FALSE(f.editor.move_selected_point(1, 1)) << "nothing selected";
    f.editor.set_mode(plot_mode_move);
    f.editor.left_down(110, 60);
    // The argument says that the window holds the mouse capture, and the reaction asks to release
    // it. A right click also ends the editing mode and reports the cleared selection with -1.
    const plot_reaction right = f.editor.right_down(true);
    EXPECT_TRUE(right.release);
    EXPECT_TRUE(right.normal_cursor);
    EXPECT_EQ(f.editor.mode(), plot_mode_normal);
    EXPECT_TRUE(f.editor.selection().empty());
    EXPECT_EQ(f.calls.back().index, -1);

    // The right click went back to normal mode, so move mode has to be set again before a new
    // drag. Losing the capture in mid-drag then ends both the drag and the mode.
    f.editor.set_mode(plot_mode_move);
    f.editor.left_down(110, 60);
    f.editor.motion(130, 60);
    f.editor.capture_lost();
    EXPECT_EQ(f.editor.mode(), plot_mode_normal);
    EXPECT_EQ(f.editor.drag_state(), drag_idle);
}

} // namespace
} // namespace OstrandWidgets
