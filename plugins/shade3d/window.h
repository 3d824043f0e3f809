// The plug-in's one interface object: a small window of three buttons (render, clear, close) that keeps one
// host adapter and one host-link client per open Shade3D scene and ties the scene notifications to them.
#pragma once

#include <map>

#include "integration/client.h"
#include "sxsdk.h"

namespace QuorvelShade3D {

struct scene_link_t {
    QuorvelIntegration::i_host_t* host = nullptr;
    QuorvelIntegration::i_client_t* client = nullptr;
};

class QuorvelShade3DWindow : public sxsdk::window_interface {
public:
    explicit QuorvelShade3DWindow(sxsdk::shade_interface& shade);

    void scene_opened(sxsdk::scene_interface* scene, void* = nullptr) override;
    void scene_closed(sxsdk::scene_interface* scene, void* = nullptr) override;
    int get_shade_version() const override;
    void ask_idle(bool& wants_idle, void* = nullptr) override;
    void scene_saving(sxsdk::scene_interface* scene, void* = nullptr) override;
    void cleanup(void* = nullptr) override;
    void active_shape_changed(sxsdk::scene_interface* scene, sxsdk::shape_class* shape, void* = nullptr) override;
    sxsdk::uuid_class get_uuid(void* = nullptr) override;
    void initialize(void* = nullptr) override;
    void pushbutton_clicked(sxsdk::push_button_interface& button, void* = nullptr) override;

    const std::map<sxsdk::scene_interface*, scene_link_t>& scene_links() const { return scene_links_; }

protected:
    ~QuorvelShade3DWindow() override;

private:
    // The scene's entry, made on first need; null when its link could not be made (the user was told).
    scene_link_t* link_for_scene(sxsdk::scene_interface* scene);
    void drop(scene_link_t& link);

    std::map<sxsdk::scene_interface*, scene_link_t> scene_links_;
};

} // namespace QuorvelShade3D
