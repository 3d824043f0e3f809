/*
 * Shows rows of results in a read-only wxGrid and keeps them sorted by one column. create_controls
 * builds the title, the grid and its columns from the descriptor; set_value then stores the rows,
 * fills the cells and sizes the grid. Sorting works on the displayed texts and not on value_, so
 * the stored rows keep their order. The grid itself holds the sorting column and direction:
 * create_controls and a header click set them, and sort_rows reads them back.
 */
#include "widgets/params/controls/grid_control.h"

#include <wx/grid.h>
#include <wx/stattext.h>

#include "widgets/params/controls/grid_cells.h"

namespace OstrandWidgets {

GridDescriptorGUI::GridDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                     callback_button_function on_callback_button, unit_system_ptr units, int alternatives)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), alternatives)
{
}

void GridDescriptorGUI::ensure_value(boost::any& value) { ensure_rows_value(value, descriptor_); }

// Before create_controls there is no label, so the origin is returned.
wxPoint GridDescriptorGUI::position() const { return label_ ? label_->GetPosition() : wxPoint(0, 0); }

void GridDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                        int column)
{
    bool centred = true;
    get_param_bool("center_horizontal", descriptor_, centred);
    label_ = nullptr;
    make_param_label(descriptor_, parent, sizer, options, row, column, false, centred, 4, &label_, true);

    grid_ = new wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    grid_->CreateGrid(0, 0, wxGrid::wxGridSelectCells);
    grid_->EnableEditing(false);
    grid_->EnableGridLines(true);
    grid_->EnableDragGridSize(false);
    grid_->SetMargins(0, 0);
    grid_->EnableDragColMove(false);
    grid_->EnableDragColSize(true);
    grid_->SetColLabelSize(30);
    grid_->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid_->EnableDragRowSize(false);
    grid_->SetRowLabelSize(80);
    grid_->SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid_->SetDefaultCellAlignment(wxALIGN_RIGHT, wxALIGN_TOP);

    const DescriptorList columns = descriptor_list_from_key("grid_cols", descriptor_);
    const std::string sorting = param_narrow_string("sorting_col", descriptor_);
    // Stays -1 when no column's "bind" equals "sorting_col"; then no sort handler is bound and
    // sort_rows returns at once, so rows keep the value's order.
    int sort_column = -1;
    for (std::size_t i = 0; i < columns.size() && !sorting.empty(); ++i) {
        if (param_narrow_string("bind", columns[i]) == sorting) {
            sort_column = int(i);
            break;
        }
    }
    if (sort_column >= 0) {
        grid_->Bind(wxEVT_GRID_COL_SORT, &GridDescriptorGUI::on_column_sort, this);
        bool ascending = true;
        get_param_bool("sorting_ascending", descriptor_, ascending);
        grid_->SetSortingColumn(sort_column, ascending);
    }
    if (!columns.empty())
        grid_->AppendCols(int(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::wstring title = grid_column_title(columns[i], units_.get());
        grid_->SetColLabelValue(int(i), wxString(title));
        // Twenty pixels per title line: a three-line title needs 60 and raises the header from its
        // initial 30, while a one-line title needs 20 and leaves it. The header only grows, so the
        // tallest title wins.
        const int height = 20 * text_line_count(title);
        if (grid_->GetColLabelSize() < height)
            grid_->SetColLabelSize(height);
    }
    sizer->Add(grid_, wxGBPosition(row + 1, column), wxGBSpan(1, 4),
               centred ? wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL : wxALL, options.border);
    rows_used_ = 2;
    cols_used_ = 4;
}

void GridDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    ensure_value(copy);
    const DescriptorList columns = descriptor_list_from_key("grid_cols", descriptor_);
    const DescriptorList current = descriptor_list_from_value(value_);
    const DescriptorList rows = descriptor_list_from_value(copy);
    // Equal rows return early so that the cells are not rebuilt. An empty value_ never counts as
    // the same, so even an empty row list is then stored.
    bool same = !value_.empty() && current.size() == rows.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i)
        same = maps_equal(current[i], rows[i], columns, false);
    if (same)
        return;
    value_ = copy;
    if (!grid_)
        return;

    const DescriptorList shown = descriptor_list_from_value(value_);
    grid_->BeginBatch();
    if (grid_->GetNumberRows() > 0)
        grid_->DeleteRows(0, grid_->GetNumberRows());
    if (!shown.empty())
        grid_->AppendRows(int(shown.size()));
    // Cells are written only for columns that both the descriptor and the grid have, so no index
    // passes the grid's last column.
    const int column_count = std::min<int>(int(columns.size()), grid_->GetNumberCols());
    for (int i = 0; i < column_count; ++i) {
        const bool colour = param_narrow_string("type", columns[i]) == "color";
        for (std::size_t j = 0; j < shown.size(); ++j) {
            if (colour) {
                unsigned char rgb[3];
                grid_cell_colour(shown[j], columns[i], rgb);
                grid_->SetCellBackgroundColour(int(j), i, wxColour(rgb[0], rgb[1], rgb[2], 255));
            } else {
                grid_->SetCellValue(int(j), i, wxString(grid_cell_text(shown[j], columns[i], units_.get())));
            }
        }
    }
    grid_->EndBatch();
    // Sorted before the sizing below, because a row's height depends on the texts that end up in
    // it.
    sort_rows();
    grid_->AutoSizeColumns(true);
    grid_->AutoSizeRows(true);

    int columns_width = 0, rows_height = 0;
    for (int i = 0; i < grid_->GetNumberCols(); ++i)
        columns_width += grid_->GetColSize(i);
    for (int j = 0; j < grid_->GetNumberRows(); ++j)
        rows_height += grid_->GetRowSize(j);
    int width = 0, height = 0;
    if (grid_min_size(columns_width, rows_height, grid_->GetRowLabelSize(), grid_->GetColLabelSize(), width, height)) {
        grid_->SetMinSize(wxSize(width, height));
        if (wxWindow* parent = grid_->GetParent())
            parent->Layout();
    }
}

void GridDescriptorGUI::sort_rows()
{
    if (!grid_ || grid_->GetSortingColumn() == wxNOT_FOUND)
        return;
    const int key_column = grid_->GetSortingColumn();
    const int rows = grid_->GetNumberRows();
    const int columns = grid_->GetNumberCols();
    if (key_column >= columns || rows < 2)
        return;
    std::vector<std::wstring> keys(static_cast<std::size_t>(rows));
    // A full copy of the texts, row by row: with 3 columns, row 2 column 1 is at 2 * 3 + 1 = 7.
    // Writing back straight from the grid would read cells that were already overwritten.
    std::vector<wxString> texts(std::size_t(rows) * std::size_t(columns));
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i)
            texts[std::size_t(j) * columns + i] = grid_->GetCellValue(j, i);
        keys[std::size_t(j)] = texts[std::size_t(j) * columns + key_column].ToStdWstring();
    }
    const std::vector<std::size_t> order = grid_sort_order(keys, grid_->IsSortOrderAscending());
    grid_->Freeze();
    grid_->BeginBatch();
    // order[j] is the old row that moves to row j: ascending keys "10", "9", "x" give 1, 0, 2, so
    // row 0 takes all the texts of old row 1.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            grid_->SetCellValue(j, i, texts[order[std::size_t(j)] * columns + i]);
    grid_->EndBatch();
    grid_->Thaw();
}

void GridDescriptorGUI::on_column_sort(wxGridEvent& event)
{
    const int clicked = event.GetCol();
    // A click on the current sorting column flips the direction; another column takes over the
    // direction in force.
    bool ascending = grid_->IsSortOrderAscending();
    if (clicked == grid_->GetSortingColumn())
        ascending = !ascending;
    grid_->SetSortingColumn(clicked, ascending);
    sort_rows();
    // Vetoed so the grid does not change its sorting again after ours.
    event.Veto();
}

} // namespace OstrandWidgets
