// The owner-drawn scroll bar's geometry without the toolkit: where the thumb lies for a content offset,
// how it moves under the mouse, and the shapes and opacity that a paint draws.
#pragma once

#include "widgets/geometry_support.h"

namespace OstrandWidgets {

// Pixel values run along the track from its start.
struct scroll_geometry_t {
    static constexpr int minimum_thumb = 40;

    int thumb_start = 0;
    int thumb_end = 0;    // the thumb covers thumb_start .. thumb_end - 1; equal to thumb_start: no thumb
    int track_length = 0; // of the last layout
    int range = 0;        // content beyond the visible part, pixels, of the last layout
    double scale = 1.0;   // content pixels per track pixel

    bool has_thumb() const { return thumb_start != thumb_end; }
    // Lays the thumb out for a content offset and the content's overflow (content minus visible length).
    // A track no longer than the least thumb gets a thumb that fills it and a finite scale.
    void lay_out(int length, int position, int overflow);
    // Moves the thumb to base + delta, kept between 0 and limit (the largest thumb end).
    void move(int delta, int base, int limit);
    // The content offset that the thumb stands for.
    int content_offset() const { return truncate_to_int(thumb_start * scale); }
    bool on_thumb(int along) const { return thumb_start <= along && along < thumb_end; }
};

// What a paint of the bar draws, in client coordinates (origin ox, oy; client size width x height).
struct scroll_paint_t {
    rect_t track;         // the 2-pixel line through the middle
    bool thumb = false;   // whether a thumb is drawn
    rect_t thumb_rect;    // as drawn (one pixel narrower on a horizontal bar)
    double corner_radius = 0;
    int alpha = 100;      // opacity of thumb and track
};

scroll_paint_t scroll_bar_paint(const scroll_geometry_t& geometry, bool vertical, int ox, int oy, int width,
                                int height, bool hover, bool dragging, double corner_radius_setting);

// The view start (scroll units) along the axis of a scrolled target for a thumb position; false when
// the target has no scroll rate.
bool target_view_start(const scroll_geometry_t& geometry, int pixels_per_unit, int& view_start);

// Whether the bar blends its translucent colours by hand: only on systems that draw none (Windows
// before version 6); other systems report their kernel's version here and always draw them.
bool draws_without_alpha(bool windows, int os_major_version);

} // namespace OstrandWidgets
