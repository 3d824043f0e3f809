// Test helpers for the spectrum and colour-space nodes: contexts at chosen wavelengths, nodes made through
// the registry, and the value nodes behind a node's plugs.
#pragma once

#include <string>
#include <vector>

#include "core/framework/wavelengths.h"
#include "core/framework/testing/node_body.h"
#include "core/values/float.h"
#include "core/values/value_node_testing.h"

namespace spectrum_testing {

using namespace quorvel;
using iface::iptr;

// A render context whose pixel sample holds exactly the given wavelengths, with the basis rows, CIE
// weights and inverse densities a sampler would give them.
struct context_at_t {
    explicit context_at_t(const spectral_value_t& lambda) : context(0, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
        path_wavelength_set_t& set = sample.wavelengths;
        set.lambda = lambda;
        set.inv_pdf = wavelength_inv_pdf(lambda);
        basis_tables_eval(set, lambda);
        for (int row = 0; row < cie_row_count; ++row)
            for (int i = 0; i < lanes; ++i)
                set.cmf_weight[row][i] = cie_table(static_cast<cie_row_t>(row)).value_at(lambda[i]) * (683.0f / lanes);
        context.pixel_sample = &sample;
    }
    // every lane at one wavelength
    explicit context_at_t(float lambda) : context_at_t(spectral_value_t(lambda)) {}

    pixel_sample_t sample{};
    render_context_t context;
};

// N wavelengths spread evenly over [first, last].
inline spectral_value_t spread(float first, float last)
{
    spectral_value_t lambda;
    for (int i = 0; i < lanes; ++i)
        lambda[i] = first + (last - first) * static_cast<float>(i) / static_cast<float>(lanes - 1);
    return lambda;
}

inline const wavelength_quadrature_t& quadrature()
{
    static const wavelength_quadrature_t set = [] {
        wavelength_quadrature_t filled;
        spectral_table_eval(filled);
        return filled;
    }();
    return set;
}

// A node made by the class registry's create function, as its node interface.
inline iptr<api::i_node1_t> registered(const iface::guid_t& clsid)
{
    iptr<api::i_node1_t> node;
    if (!value_testing::registry()->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()))
        throw std::logic_error("the registry made no node");
    return node;
}

// The inner object of a node made by `Outer`.
template <class Outer>
auto& imp_of(const iptr<api::i_node1_t>& node)
{
    using imp_t = std::remove_reference_t<decltype(std::declval<Outer&>().imp())>;
    return dynamic_cast<imp_t&>(*node);
}

// The value node feeding the named plug, as interface I.
template <class I>
iptr<I> source_of(const iptr<api::i_node1_t>& node, const std::string& plug)
{
    auto found = node->find_plug(plug);
    if (!found || found->connections().empty())
        return nullptr;
    return iface::query<I>(*found->connections().begin());
}

using quorvel::testing::new_node_stream;
using quorvel::testing::stored_plug_t;

// Writes `node` and reads it back through the registry; every object of the graph comes along.
inline iptr<api::i_node1_t> round_trip(const iptr<api::i_node1_t>& node)
{
    auto stream = std::make_shared<std::stringstream>();
    iface::make_writer(stream, value_testing::stream_version)->write_object(iface::query<iface::i_serializable_t>(node));
    auto reader = iface::make_reader(test_bytes::stream_of(stream->str()), value_testing::registry(),
                                     value_testing::stream_version);
    iptr<iface::i_serializable_t> read;
    reader->read_object(read);
    return iface::query<api::i_node1_t>(read);
}

} // namespace spectrum_testing
