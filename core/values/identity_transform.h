// IdentityTransform: a transform node without inputs whose record is always the identity; the default
// parent of every transform that has one.
#pragma once

#include "core/values/transform_node.h"

namespace quorvel {

class identity_transform_imp_t final : public node_t<identity_transform_imp_t, api::i_transform_t, i_transform_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    const transform_data_t* matrices() const override { return &record_; }
    void get_matrix(float* out) const override { write_row_major(identity_affine_matrix, out); }
    void get_inverse_matrix(float* out) const override { write_row_major(identity_affine_matrix, out); }

    void on_update(update_context_t) override { record_ = identity_transform_data; }

private:
    transform_data_t record_ = identity_transform_data;
};

// `identity_transform_t::create(outer, iid, out)` makes one.
class identity_transform_t final : public transform_object_t<identity_transform_t, identity_transform_imp_t> {
public:
    using identity_transform_imp_t = quorvel::identity_transform_imp_t;
    using transform_object_t::transform_object_t;
};

} // namespace quorvel
