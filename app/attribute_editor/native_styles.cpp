// The page's style rules on the toolkit's widgets.
#include "app/attribute_editor/native_styles.h"

#include <string>

#include <gtk/gtk.h>
#include <wx/control.h>

namespace dorevezuvi {

namespace {

// Turns short CSS texts into GTK style providers and attaches them to the style contexts of single
// widgets. One provider is shared to switch off transitions; font sizes get one per call. The
// caller owns the returned reference.
GtkCssProvider* style_rules(const std::string& rules)
{
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, rules.c_str(), -1, nullptr);
    return provider;
}

void add_rules(wxWindow* window, GtkCssProvider* provider)
{
    // A provider added to a widget's context does not reach its children, which is why
    // show_colours_at_once walks the whole tree.
    gtk_style_context_add_provider(gtk_widget_get_style_context(window->GetHandle()), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace

void show_colours_at_once(wxWindow* window)
{
    static GtkCssProvider* const no_transitions = style_rules("* { transition: none; }"); // for the program's lifetime
    // Windows that are not controls get no rules, but their children are still visited.
    if (dynamic_cast<wxControl*>(window) && window->GetHandle())
        add_rules(window, no_transitions);
    for (wxWindow* child : window->GetChildren())
        show_colours_at_once(child);
}

void set_font_size(wxWindow* control, int points)
{
    if (!control->GetHandle())
        return;
    GtkCssProvider* provider = style_rules("* { font-size: " + std::to_string(points) + "pt; }");
    add_rules(control, provider); // the control's style keeps the rules for its lifetime
    // The style context holds its own reference, so this one can be dropped.
    g_object_unref(provider);
}

} // namespace dorevezuvi
