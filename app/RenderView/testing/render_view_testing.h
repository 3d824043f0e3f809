// What the render view's GUI tests share: the sample project, written once for the whole test program, and
// where a point of the world shows on a view's canvas.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/gdicmn.h>

#include "app/RenderView/render_view.h"
#include "app/RenderView/view_math.h"
#include "core/api/camera.h"
#include "core/api/node.h"

namespace dorevezuvi::testing {

// The sample, written by the sample maker at the first call, rendering on the two processors the test is
// given.
inline const std::filesystem::path& sample_project()
{
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / ("render_view_sample_" + std::to_string(getpid()) + ".qvt");
        const std::string command =
            std::string(QUORVEL_SAMPLE_MAKER) + " --threads 2 " + QUORVEL_SAMPLE_SCENE + " " + file.string() + " >/dev/null";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "the sample maker failed";
        return file;
    }();
    return path;
}

// Where a world point shows on the page's canvas (window coordinates, y down), through its renderer's camera.
inline wxPoint canvas_point(RenderViewPage& page, const sml::float3& world)
{
    auto node = iface::query<quorvel::api::i_node1_t>(page.renderer());
    auto camera = iface::query<quorvel::api::i_projection_camera_t>(*node->find_plug("camera")->connections().begin());
    float v[16], p[16];
    camera->get_view_matrix(v);
    camera->get_projection_matrix(p, 0.01f, 10000.0f);
    float eye_space[4], clip[4];
    for (int r = 0; r < 4; ++r)
        eye_space[r] = v[4 * r] * world[0] + v[4 * r + 1] * world[1] + v[4 * r + 2] * world[2] + v[4 * r + 3];
    for (int r = 0; r < 4; ++r)
        clip[r] = p[4 * r] * eye_space[0] + p[4 * r + 1] * eye_space[1] + p[4 * r + 2] * eye_space[2] + p[4 * r + 3] * eye_space[3];
    const view_math::rect_t rect = page.image_rect();
    const double x = rect.x + (clip[0] / clip[3] + 1) * 0.5 * rect.width;
    const double y = rect.y + (clip[1] / clip[3] + 1) * 0.5 * rect.height;
    return wxPoint(int(std::lround(x)), page.canvas()->GetClientSize().y - int(std::lround(y)));
}

} // namespace dorevezuvi::testing
