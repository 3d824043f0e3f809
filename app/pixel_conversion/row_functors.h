// The bodies that the parallel row loop runs on bands of rows: a converting copy and a per-pixel
// transform between two views, and the dispatch of a copy over the alternatives of an any-view.
#pragma once

#include <cstring>
#include <type_traits>

#include "app/pixel_conversion/conversion_rules.h"
#include "app/pixel_conversion/parallel_for.h"
#include "image_files/any_image.h"

namespace gilext {

namespace detail {

// Writes every row of the band from the source row of the same index; rows of one pixel type are moved
// as one block. Only the source width bounds a row.
template <typename SrcView, typename DstView, typename Converter = texture_color_converter>
class v_parallel_copy_pixels_fn {
public:
    v_parallel_copy_pixels_fn(const SrcView& src, const DstView& dst, Converter convert = Converter())
        : src_(src), dst_(dst), convert_(convert)
    {
    }

    void operator()(const qtbb::blocked_range<int>& rows) const
    {
        using src_pixel = typename SrcView::value_type;
        using dst_pixel = typename DstView::value_type;
        constexpr bool block_copy = std::is_same_v<src_pixel, dst_pixel> &&
                                    std::is_pointer_v<typename SrcView::x_iterator> &&
                                    std::is_pointer_v<typename DstView::x_iterator> &&
                                    std::is_same_v<Converter, texture_color_converter>;
        const std::ptrdiff_t width = src_.width();
        for (int y = rows.begin(); y < rows.end(); ++y) {
            auto source = src_.row_begin(y);
            auto destination = dst_.row_begin(y);
            if constexpr (block_copy) {
                if (width > 0)
                    std::memcpy(static_cast<void*>(&*destination), static_cast<const void*>(&*source),
                                std::size_t(width) * sizeof(src_pixel));
            } else {
                for (std::ptrdiff_t x = 0; x < width; ++x)
                    convert_(source[x], destination[x]);
            }
        }
    }

private:
    const SrcView& src_;
    const DstView& dst_;
    Converter convert_;
};

// Each destination pixel receives the function object's result for its source pixel.
template <typename SrcView, typename DstView, typename Function>
class v_parallel_transform_pixels_fn {
public:
    v_parallel_transform_pixels_fn(const SrcView& src, const DstView& dst, Function function)
        : src_(src), dst_(dst), function_(function)
    {
    }

    void operator()(const qtbb::blocked_range<int>& rows) const
    {
        const std::ptrdiff_t width = src_.width();
        for (int y = rows.begin(); y < rows.end(); ++y) {
            auto source = src_.row_begin(y);
            auto destination = dst_.row_begin(y);
            for (std::ptrdiff_t x = 0; x < width; ++x)
                destination[x] = function_(source[x]);
        }
    }

private:
    const SrcView& src_;
    const DstView& dst_;
    Function function_;
};

}  // namespace detail

// Copies a typed source view into the destination in parallel over its rows.
template <typename SrcView, typename DstView, typename Converter = texture_color_converter>
void parallel_copy_view(const SrcView& src, const DstView& dst, Converter convert = Converter())
{
    const detail::v_parallel_copy_pixels_fn<SrcView, DstView, Converter> body(src, dst, convert);
    qtbb::parallel_for(qtbb::blocked_range<int>(0, static_cast<int>(src.height()), 1), body);
}

// Copies whichever alternative the any-view holds; one compiled loop per alternative.
template <typename... Views, typename DstView>
void parallel_copy_pixels(const boost::gil::any_image_view<Views...>& src, const DstView& dst)
{
    boost::gil::apply_operation(src, [&dst](const auto& view) { parallel_copy_view(view, dst); });
}

}  // namespace gilext

namespace qtbb {

// The transform form: every row of the source view through the per-pixel function into the destination.
template <typename SrcView, typename DstView, typename Function, typename = typename SrcView::x_iterator>
void parallel_for(const SrcView& src, const DstView& dst, Function function)
{
    const gilext::detail::v_parallel_transform_pixels_fn<SrcView, DstView, Function> body(src, dst, function);
    parallel_for(blocked_range<int>(0, static_cast<int>(src.height()), 1), body);
}

}  // namespace qtbb
