// Writes the end-to-end test's .3dm model: a brep cube of 2 units around the origin, its six faces as render
// meshes (quads), in feet, with one perspective view. Usage: make_3dm_cube out.3dm
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/import/opennurbs/writer_3dm.h"

int main(int argc, char** argv)
{
    using namespace dorevezuvi::opennurbs;
    // The exit status tells a wrong call (2) from a failed write (1).
    if (argc != 2) {
        std::cerr << "usage: make_3dm_cube out.3dm\n";
        return 2;
    }
    model_t model;
    model.unit_system = 9;
    view_t view;
    view.name = U"Perspective";
    view.location = {6, -8, 5};
    // A tenth of the way from the location back to the origin, (-6, 8, -5) / 10, so the view looks
    // straight at the cube's centre.
    view.direction = {-0.6, 0.8, -0.5};
    view.up = {0, 0, 1};
    model.views.push_back(view);
    material_t grey;
    grey.name = U"Grey";
    grey.diffuse = colour_t::rgb(180, 180, 180);
    model.materials.push_back(grey);

    object_t cube;
    cube.type = std::uint32_t(object_type_t::brep);
    cube.id.data1 = 1;
    cube.attributes.name = U"Cube";
    cube.attributes.material_source = 1;
    // Index into model.materials, where grey is the first and only entry.
    cube.attributes.material_index = 0;
    const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                 {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Each face runs counterclockwise seen from outside, so its normal points outwards. For {0, 1,
    // 5, 4} the edges (2, 0, 0) and (0, 0, 2) have the cross product (0, -4, 0), which points away
    // from the cube on its y = -1 side.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& face : faces) {
        mesh_t mesh;
        for (const int corner : face)
            mesh.vertices.push_back({corners[corner][0], corners[corner][1], corners[corner][2]});
        // Indices count within this mesh, not in `corners`: every face gets its own four vertices,
        // 24 in all, and shares none with its neighbours.
        mesh.faces.push_back({0, 1, 2, 3});
        cube.render_meshes.push_back(mesh);
    }
    model.objects.push_back(cube);

    const auto bytes = write_model(model);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return out ? 0 : 1;
}
