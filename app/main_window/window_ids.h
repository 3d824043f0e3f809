// The application's fixed table of window ids: a menu item and a tool of the same id run the same
// command, and panels read their tools' states by these ids.
#pragma once

namespace dorevezuvi::window_ids {

// main menu and tool bar
enum : int {
    new_project = 1000,
    open = 1001,
    save = 1002,
    save_as = 1003,
    import_model = 1004,
    exit = 1005,
    undo = 1006,
    redo = 1007,
    hide = 1008,
    unhide_all = 1009,
    parent_selected = 1010,
    preferences = 1011,
    select_none = 1012,
    select_geometry = 1013,
    select_instance = 1014,
    select_transform = 1015,
    select_parent = 1016,
    select_child = 1017,
    new_attribute_editor = 1018,
    new_graph_view = 1019,
    new_render_view = 1020,
    new_library_view = 1021,
    new_outliner = 1022,
    new_browser = 1023,
    view_help = 1024,
    getting_started = 1025,
    tutorial_videos = 1026,
    forums = 1027,
    download_addons = 1028,
    report_bug = 1029,
    about = 1030,
};

// render view tools
enum : int {
    lock_view = 1031,
    new_tab = 1032,
    resume = 1033,
    pause = 1034,
    save_image = 1035,
    choose_renderer = 1036,
    change_render_mode = 1037,
    change_resolution = 1038,
    fit_viewport = 1039,
    change_camera = 1040,
    output = 1041,
    red_channel = 1042,
    green_channel = 1043,
    blue_channel = 1044,
    alpha_channel = 1045,
    rotation_mode = 1046,
    pan_mode = 1047,
    zoom_mode = 1048,
    zoom_extents = 1049,
    zoom_extents_selected = 1050,
};

// panel tools
enum : int {
    attribute_lock_view = 1051,
    auto_expand = 1052,
    new_user_library = 1053,
    new_library_folder = 1054,
    delete_library_folder = 1055,
    library_share = 1056,
    collapse_all = 1057,
    filter_items = 1058,
    icon_size_0 = 1059,
    icon_size_4 = 1063,
};

} // namespace dorevezuvi::window_ids
