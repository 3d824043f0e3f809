// The OpenVDB stream that a volume-grid node stores in its body: written with zip and active-mask
// compression, and read only after our own check of its bytes has passed (OpenVDB's reader trusts them).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include <openvdb/openvdb.h>

namespace quorvel {

// The stream of one grid with empty file metadata. Throws std::length_error when it reaches 2^32 bytes,
// which the string record's count cannot describe.
std::string write_grid_stream(const openvdb::GridBase::ConstPtr& grid);

// The refusal of a record size the stored count cannot hold.
void check_grid_record_size(std::size_t size);

// Walks the bytes of a stored stream or of a whole .vdb file (header, metadata, grid descriptors,
// transforms, topology and voxel buffers of the grids of plain float, double, integer and three-component
// values, whole or as half floats, uncompressed or with zip, Blosc and active-mask compression) and throws
// std::runtime_error naming the first fault: a count beyond the bytes left or beyond what the topology
// implies, a type or compression it does not know. What passes can be handed to OpenVDB's reader.
void check_grid_stream(const std::string& bytes);

// Every grid of a stream or file, in order, after the check and without delayed loading; metadata of
// types that the library does not know is dropped. Empty when the bytes hold no grid.
openvdb::GridPtrVecPtr read_grids(const std::string& bytes);

// The first grid of a stored stream, after the check; throws for a stream that holds no grid.
openvdb::GridBase::Ptr read_first_grid(const std::string& bytes);

// The same, as a grid of type `Grid`; a grid of another type is refused with an error naming both types.
template <class Grid>
typename Grid::Ptr read_grid(const std::string& bytes)
{
    openvdb::GridBase::Ptr first = read_first_grid(bytes);
    if (first->type() != Grid::TreeType::treeType())
        throw std::runtime_error("the stored volume grid is of type " + first->type() + ", not " +
                                 Grid::TreeType::treeType());
    return openvdb::gridPtrCast<Grid>(first);
}

} // namespace quorvel
