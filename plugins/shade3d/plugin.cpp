// The library's exports: the six Shade3D looks for, and its button images as resources.
#include "integration/message.h"
#include "integration/text.h"
#include "plugin_id.h"
#include "window.h"

// Connects the host to the plug-in. The host can ask for an interface id and a name, then has
// create_interface build a window, which also sends the integration layer's message boxes through
// the host. Resource requests go to the table of button images and return a pointer with its size.
#define QUORVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The client's message boxes are the host's.
void use_host_message_boxes(sxsdk::shade_interface* shade)
{
    // The function keeps the bare shade pointer, so the host object must stay alive as long as the
    // function is installed.
    QuorvelIntegration::set_message_function(
        [shade](void* owner, const std::wstring& caption, const std::wstring& text, int buttons) {
            const bool with_cancel =
                buttons == (QuorvelIntegration::message_ok | QuorvelIntegration::message_cancel);
            const int answer =
                shade->show_message_box(owner, QuorvelIntegration::wide_to_utf8(caption),
                                        QuorvelIntegration::wide_to_utf8(text), with_cancel ? 3 : 1);
            // Every answer but 1 counts as cancel, even for a box that only offered OK.
            return answer == 1 ? QuorvelIntegration::message_ok : QuorvelIntegration::message_cancel;
        });
}

} // namespace

QUORVEL_EXPORT void create_interface(const sxsdk::interface_id&, int, void** out, sxsdk::shade_interface* shade, void*)
{
    if (!out || !shade)
        return;
    use_host_message_boxes(shade);
    auto* window = new QuorvelShade3D::QuorvelShade3DWindow(*shade);
    // The maker's reference goes to the host.
    *out = static_cast<sxsdk::window_interface*>(window);
}

QUORVEL_EXPORT int has_interface(const sxsdk::interface_id& id) { return id == sxsdk::window_iid ? 1 : 0; }
QUORVEL_EXPORT const char* get_name() { return "Quorvel RT"; }
QUORVEL_EXPORT sxsdk::uuid_class get_uuid() { return QuorvelShade3D::plugin_id; }
QUORVEL_EXPORT bool is_resident() { return true; }
QUORVEL_EXPORT const char* get_group_name() { return nullptr; }

QUORVEL_EXPORT const unsigned char* sxsdk_find_resource(const char* type, const char* name, std::size_t* size)
{
    // A string_view cannot be built from a null pointer, so null names are turned away before the
    // lookup.
    const std::vector<unsigned char>* found =
        type && name ? QuorvelShade3D::find_resource(type, name) : nullptr;
    if (size)
        *size = found ? found->size() : 0;
    return found ? found->data() : nullptr;
}
