// Prints what a project file holds, for the end-to-end tests to compare: the sorted lines of
// project_listing.h, one a line.
// Usage: dump_project project.qvt
#include <iostream>

#include "app/application/core_binding.h"
#include "app/application/project_file.h"
#include "app/application/project_listing.h"
#include "bench/cornell_box_scene.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: dump_project project.qvt\n";
        return 2;
    }
    try {
        quorvel::bench::public_entry_t entry;
        const auto chain = dorevezuvi::make_chained_registry(entry.registry);
        iface::iptr<GraphEditor::i_graph_t> root;
        dorevezuvi::read_project_file(chain, argv[1], root);
        for (const auto& line : dorevezuvi::project_listing(root))
            std::cout << line << '\n';
    } catch (const std::exception& error) {
        std::cerr << "dump_project: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
