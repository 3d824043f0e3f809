// The window's handlers: scene links made on first need, the three buttons and the document's stream.
#include "window.h"

#include <exception>
#include <string>

#include "integration/message.h"
#include "integration/text.h"
#include "plugin_id.h"
#include "sdk_reference.h"
#include "shade_3d_host.h"

namespace QuorvelShade3D {

namespace {

constexpr int interface_version = 453077;
constexpr int render_button = 0, clear_button = 1, close_button = 2;

} // namespace

QuorvelShade3DWindow::QuorvelShade3DWindow(sxsdk::shade_interface& shade) : sxsdk::window_interface(shade) {}

// scene_link_t holds raw pointers and frees nothing itself, so each link must be dropped before
// the map is cleared.
QuorvelShade3DWindow::~QuorvelShade3DWindow()
{
    // Every client still linked closes its application: none is left running without its host.
    for (auto& entry : scene_links_)
        drop(entry.second);
    scene_links_.clear();
}

// Releases the client before the host it was created with. Emptying the link afterwards makes a
// second drop do nothing.
void QuorvelShade3DWindow::drop(scene_link_t& link)
{
    if (link.client)
        link.client->release();
    if (link.host)
        link.host->release();
    link = scene_link_t{};
}

scene_link_t* QuorvelShade3DWindow::link_for_scene(sxsdk::scene_interface* scene)
{
    if (!scene)
        return nullptr;
    // The raw pointer is the key, so one scene has at most one link; scene_closed has to erase it
    // before the address can come to mean another scene.
    auto found = scene_links_.find(scene);
    if (found != scene_links_.end())
        return &found->second;
    scene->add_ref();
    QuorvelIntegration::i_host_t* host = create_shade_3d_host(scene);
    // The entry is added only once both objects exist, so a failed attempt leaves nothing in the
    // map and the next use tries again.
    try {
        QuorvelIntegration::i_client_t* client = QuorvelIntegration::create_client(host);
        return &scene_links_.emplace(scene, scene_link_t{host, client}).first->second;
    } catch (const std::exception& error) {
        host->release();
        QuorvelIntegration::show_message(
            scene->get_main_window(), L"Error",
            L"Cannot open the link to Quorvel RT: " + QuorvelIntegration::utf8_to_wide(error.what()),
            QuorvelIntegration::message_ok);
        return nullptr;
    }
}

void QuorvelShade3DWindow::scene_opened(sxsdk::scene_interface* scene, void*)
{
    scene_link_t* link = link_for_scene(scene);
    if (!link)
        return;
    // The client takes the address of a pointer, hence the local copy. The scene is passed with
    // update before the stored data is loaded.
    sxsdk::scene_interface* holder = scene;
    link->client->update(&holder);
    sdk_reference<sxsdk::stream_interface> stream(scene->get_attribute_stream(plugin_id, 0));
    sxsdk::stream_interface* stream_holder = stream.get();
    link->client->load_data(&stream_holder);
}

void QuorvelShade3DWindow::scene_closed(sxsdk::scene_interface* scene, void*)
{
    // Looks the scene up instead of calling link_for_scene, so closing a scene without a link does
    // not create one.
    auto found = scene_links_.find(scene);
    if (found == scene_links_.end())
        return;
    // close must come before drop, which empties the pointer, and drop before erase, which would
    // lose the pointers unreleased.
    found->second.client->close();
    drop(found->second);
    scene_links_.erase(found);
}

int QuorvelShade3DWindow::get_shade_version() const { return interface_version; }

void QuorvelShade3DWindow::ask_idle(bool&, void*) {}

void QuorvelShade3DWindow::scene_saving(sxsdk::scene_interface* scene, void*)
{
    // When no link can be made, the handler returns before either branch, so the stored stream is
    // neither rewritten nor deleted.
    scene_link_t* link = link_for_scene(scene);
    if (!link)
        return;
    if (link->client->fetch_data()) {
        sdk_reference<sxsdk::stream_interface> stream(scene->create_attribute_stream(plugin_id, 0));
        sxsdk::stream_interface* holder = stream.get();
        link->client->save_data(&holder);
    } else {
        scene->delete_attribute_stream(plugin_id, 0);
    }
}

// Leaves the map empty, so the destructor finds nothing more to release unless a later call has
// made a new link.
void QuorvelShade3DWindow::cleanup(void*)
{
    for (auto& entry : scene_links_)
        drop(entry.second);
    scene_links_.clear();
}

void QuorvelShade3DWindow::active_shape_changed(sxsdk::scene_interface*, sxsdk::shape_class*, void*) {}

sxsdk::uuid_class QuorvelShade3DWindow::get_uuid(void*) { return plugin_id; }

void QuorvelShade3DWindow::initialize(void*)
{
    set_option(1);
    set_client_size(96, 32);
    set_title("Quorvel");
    // The index is the button's id, so this order must match render_button, clear_button and
    // close_button.
    const char* images[3] = {"render_image", "clear_image", "close_image"};
    sxsdk::image_interface* loaded[3] = {};
    for (int id = 0; id < 3; ++id) {
        loaded[id] = load_image_resource(images[id]);
        if (sxsdk::push_button_interface* button = create_push_button(id, 0x20000000u, 0, 32, 32, ""))
            button->set_image(loaded[id]);
    }
    for (int id = 2; id >= 0; --id)
        if (loaded[id])
            loaded[id]->release();
}

void QuorvelShade3DWindow::pushbutton_clicked(sxsdk::push_button_interface& button, void*)
{
    sdk_reference<sxsdk::scene_interface> scene(shade_.get_current_scene());
    if (!scene)
        return;
    sxsdk::scene_interface* holder = scene.get();
    switch (button.get_id()) {
    case render_button: {
        sdk_reference<sxsdk::rendering_interface> rendering(scene->get_rendering_interface());
        if (scene_link_t* link = link_for_scene(scene.get()))
            link->client->render(&holder);
        break;
    }
    case clear_button:
        // close follows only when clear reports true; the link itself stays in the map for later
        // use.
        if (scene_link_t* link = link_for_scene(scene.get()))
            if (link->client->clear(&holder))
                link->client->close();
        break;
    case close_button:
        if (scene_link_t* link = link_for_scene(scene.get()))
            link->client->close();
        break;
    default:
        break;
    }
}

} // namespace QuorvelShade3D
