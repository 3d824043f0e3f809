// The texts of the read-only result grid without the toolkit: column titles with their unit, cell texts
// by column type, the row order of a sort and the grid's minimum size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "widgets/kx/units.h"
#include "widgets/params/param_descriptors.h"

namespace OstrandWidgets {

// A printf format with exactly one floating-point conversion (flags, width and precision allowed, "%%"
// passes); anything else gives "%.2f".
std::string checked_float_format(const std::string& format);

// The column's "name" with its first blank turned into a line break, then "[unit]" on a line of its own
// when the column has a "unit" (the unit's label in the given system).
std::wstring grid_column_title(const parameter_map& column, const kx::unit_system_t* units);
int text_line_count(const std::wstring& text);

// The text of one cell: the row's value under the column's "bind", else the column's "default", formatted
// by the column's "type". Non-finite and "no value" numbers show "-"; "color" and unknown types show nothing.
std::wstring grid_cell_text(const parameter_map& row, const parameter_map& column, const kx::unit_system_t* units);
// The swatch of a "color" cell, each component clamped to [0, 1] (NaN as 0) and scaled to 0..255.
void grid_cell_colour(const parameter_map& row, const parameter_map& column, unsigned char rgb[3]);

// The rows in sorted order of their key texts: numbers (as wxString::ToDouble reads them) by value first,
// then the other texts code unit by code unit; equal keys keep their order.
std::vector<std::size_t> grid_sort_order(const std::vector<std::wstring>& keys, bool ascending);

// The grid's minimum size from the sums of its column widths and row heights: nothing (false) when either
// is 0; the height stops at 500 and then the width gains 28 for the scroll bar.
bool grid_min_size(int columns_width, int rows_height, int row_label_width, int column_label_height, int& width,
                   int& height);

} // namespace OstrandWidgets
