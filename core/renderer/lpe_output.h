// Light-path-expression outputs: nodes that ask a renderer for extra outputs made of the light paths that
// match lists of expressions. They compute nothing and hold no pixels; the render set-up reads their name,
// lists, negation flags and filters through the description interfaces below.
//
// The current classes take their filters from plugs; the deprecated ones (suffix 1) have no filter plugs
// and make a MitchellFilter of their own at every update.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/cameras/filter.h"
#include "core/framework/class_table.h"
#include "core/framework/node.h"
#include "core/values/text.h"

namespace quorvel {

using expression_set_t = std::set<std::string>;

// What every output description answers: the name its outputs are published under.
struct i_output_desc_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_output_desc_t;
    virtual std::string name() const = 0;
};

// Marks descriptions made of light-path expressions; its one operation answers zero in every class.
struct i_lpe_output_desc_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_lpe_output_desc_t;
    virtual std::intptr_t reserved() const = 0;
};

// One list of expressions, its negation and its filter (not counted): a monochrome output.
struct i_lpe_gray_output_desc_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_lpe_gray_output_desc_t;
    virtual expression_set_t expressions() const = 0;
    virtual bool negated() const = 0;
    virtual i_filter_t* filter() const = 0;
};

// The same for a colour output.
struct i_lpe_rgb_output_desc_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_lpe_rgb_output_desc_t;
    virtual expression_set_t expressions() const = 0;
    virtual bool negated() const = 0;
    virtual i_filter_t* filter() const = 0;
};

// Colour from one list and alpha from a second.
struct i_lpe_rgba_output_desc_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_lpe_rgba_output_desc_t;
    virtual expression_set_t rgb_expressions() const = 0;
    virtual expression_set_t alpha_expressions() const = 0;
    virtual bool rgb_negated() const = 0;
    virtual bool alpha_negated() const = 0;
    virtual i_filter_t* rgb_filter() const = 0;
    virtual i_filter_t* alpha_filter() const = 0;
};

// One expression list as the last update read it from its String source.
struct lpe_list_t {
    i_string_t* source = nullptr; // not counted: the plug's connection keeps it
    expression_set_t expressions;
    bool negated = false;
    void read();
};

// Makes the MitchellFilter a deprecated output owns; `held` keeps the previous one if making fails.
void replace_own_filter(iface::iptr<i_filter_t>& held);

// Gray and RGB classes: plugs "id", "expressions" and, in the current classes, "filter".
template <class Class, class Channel, bool Deprecated>
class lpe_list_output_imp_t : public node_t<Class, i_output_desc_t, i_lpe_output_desc_t, Channel> {
public:
    enum plug_index_t : std::int32_t { id_plug, expressions_plug, filter_plug };

    using node_t<Class, i_output_desc_t, i_lpe_output_desc_t, Channel>::node_t;
    using update_context_t = api::i_node1_t::update_context_t;

    std::string name() const override { return name_; }
    std::intptr_t reserved() const override { return 0; }
    expression_set_t expressions() const override { return list_.expressions; }
    bool negated() const override { return list_.negated; }
    i_filter_t* filter() const override { return Deprecated ? own_filter_.get() : filter_; }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t) override
    {
        switch (plug->index()) {
        case id_plug: id_source_ = this->template source_as<i_string_t>(id_plug); break;
        case expressions_plug: list_.source = this->template source_as<i_string_t>(expressions_plug); break;
        case filter_plug:
            if (!Deprecated)
                filter_ = this->template source_as<i_filter_t>(filter_plug);
            break;
        default: break;
        }
    }
    void on_update(update_context_t) override
    {
        name_ = id_source_ ? id_source_->value() : std::string();
        list_.read();
        if (Deprecated)
            replace_own_filter(own_filter_);
    }

private:
    i_string_t* id_source_ = nullptr;
    i_filter_t* filter_ = nullptr;
    iface::iptr<i_filter_t> own_filter_;
    std::string name_;
    lpe_list_t list_;
};

// RGBA classes: plugs "id", "rgb expressions", "rgb filter", "alpha expressions", "alpha filter"; the
// deprecated class has only "id", "rgb expressions" and "alpha expressions" and one filter for both.
template <class Class, bool Deprecated>
class lpe_rgba_output_base_t
    : public node_t<Class, i_output_desc_t, i_lpe_output_desc_t, i_lpe_rgba_output_desc_t> {
public:
    static constexpr std::int32_t id_plug = 0;
    static constexpr std::int32_t rgb_expressions_plug = 1;
    static constexpr std::int32_t rgb_filter_plug = Deprecated ? -1 : 2;
    static constexpr std::int32_t alpha_expressions_plug = Deprecated ? 2 : 3;
    static constexpr std::int32_t alpha_filter_plug = Deprecated ? -1 : 4;

    using node_t<Class, i_output_desc_t, i_lpe_output_desc_t, i_lpe_rgba_output_desc_t>::node_t;
    using update_context_t = api::i_node1_t::update_context_t;

    std::string name() const override { return name_; }
    std::intptr_t reserved() const override { return 0; }
    expression_set_t rgb_expressions() const override { return rgb_.expressions; }
    expression_set_t alpha_expressions() const override { return alpha_.expressions; }
    bool rgb_negated() const override { return rgb_.negated; }
    bool alpha_negated() const override { return alpha_.negated; }
    i_filter_t* rgb_filter() const override { return Deprecated ? own_filter_.get() : rgb_filter_; }
    i_filter_t* alpha_filter() const override { return Deprecated ? own_filter_.get() : alpha_filter_; }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t) override
    {
        const std::int32_t index = plug->index();
        if (index == id_plug)
            id_source_ = this->template source_as<i_string_t>(id_plug);
        else if (index == rgb_expressions_plug)
            rgb_.source = this->template source_as<i_string_t>(rgb_expressions_plug);
        else if (index == alpha_expressions_plug)
            alpha_.source = this->template source_as<i_string_t>(alpha_expressions_plug);
        else if (!Deprecated && index == rgb_filter_plug)
            rgb_filter_ = this->template source_as<i_filter_t>(rgb_filter_plug);
        else if (!Deprecated && index == alpha_filter_plug)
            alpha_filter_ = this->template source_as<i_filter_t>(alpha_filter_plug);
    }
    void on_update(update_context_t) override
    {
        name_ = id_source_ ? id_source_->value() : std::string();
        rgb_.read();
        alpha_.read();
        if (Deprecated)
            replace_own_filter(own_filter_);
    }

private:
    i_string_t* id_source_ = nullptr;
    i_filter_t* rgb_filter_ = nullptr;
    i_filter_t* alpha_filter_ = nullptr;
    iface::iptr<i_filter_t> own_filter_;
    std::string name_;
    lpe_list_t rgb_;
    lpe_list_t alpha_;
};

class lpe_gray32f_output_imp_t;
class lpe_rgb32f_output_imp_t;
class lpe_rgba32f_output_imp_t;
class lpe_gray32f_output1_imp_t;
class lpe_rgb32f_output1_imp_t;
class lpe_rgba32f_output1_imp_t;

using lpe_gray32f_output_base_t = lpe_list_output_imp_t<lpe_gray32f_output_imp_t, i_lpe_gray_output_desc_t, false>;
using lpe_rgb32f_output_base_t = lpe_list_output_imp_t<lpe_rgb32f_output_imp_t, i_lpe_rgb_output_desc_t, false>;
using lpe_rgba32f_output_base_t = lpe_rgba_output_base_t<lpe_rgba32f_output_imp_t, false>;
using lpe_gray32f_output1_base_t = lpe_list_output_imp_t<lpe_gray32f_output1_imp_t, i_lpe_gray_output_desc_t, true>;
using lpe_rgb32f_output1_base_t = lpe_list_output_imp_t<lpe_rgb32f_output1_imp_t, i_lpe_rgb_output_desc_t, true>;
using lpe_rgba32f_output1_base_t = lpe_rgba_output_base_t<lpe_rgba32f_output1_imp_t, true>;

class lpe_gray32f_output_imp_t final : public lpe_gray32f_output_base_t {
public:
    using lpe_gray32f_output_base_t::lpe_gray32f_output_base_t;
    static const node_class_data_t& class_data();
};

class lpe_rgb32f_output_imp_t final : public lpe_rgb32f_output_base_t {
public:
    using lpe_rgb32f_output_base_t::lpe_rgb32f_output_base_t;
    static const node_class_data_t& class_data();
};

class lpe_rgba32f_output_imp_t final : public lpe_rgba32f_output_base_t {
public:
    using lpe_rgba32f_output_base_t::lpe_rgba32f_output_base_t;
    static const node_class_data_t& class_data();
};

// The deprecated classes' metadata is one empty "plug_info": their plugs have no names for the editors.
const iface::any_map& deprecated_lpe_output_metadata();

class lpe_gray32f_output1_imp_t final : public lpe_gray32f_output1_base_t {
public:
    using lpe_gray32f_output1_base_t::lpe_gray32f_output1_base_t;
    static const node_class_data_t& class_data();
    const iface::any_map* metadata() const override { return &deprecated_lpe_output_metadata(); }
    const iface::any_map& plug_info(const std::string& plug_name) const override;
};

class lpe_rgb32f_output1_imp_t final : public lpe_rgb32f_output1_base_t {
public:
    using lpe_rgb32f_output1_base_t::lpe_rgb32f_output1_base_t;
    static const node_class_data_t& class_data();
    const iface::any_map* metadata() const override { return &deprecated_lpe_output_metadata(); }
    const iface::any_map& plug_info(const std::string& plug_name) const override;
};

class lpe_rgba32f_output1_imp_t final : public lpe_rgba32f_output1_base_t {
public:
    using lpe_rgba32f_output1_base_t::lpe_rgba32f_output1_base_t;
    static const node_class_data_t& class_data();
    const iface::any_map* metadata() const override { return &deprecated_lpe_output_metadata(); }
    const iface::any_map& plug_info(const std::string& plug_name) const override;
};

#define QUORVEL_LPE_OUTPUT_OUTER(name)                                                                           \
    class name##_t final : public node_object_t<name##_imp_t> {                                                  \
    public:                                                                                                      \
        using name##_imp_t = quorvel::name##_imp_t;                                                              \
        using node_object_t::node_object_t;                                                                      \
    }

QUORVEL_LPE_OUTPUT_OUTER(lpe_gray32f_output);
QUORVEL_LPE_OUTPUT_OUTER(lpe_rgb32f_output);
QUORVEL_LPE_OUTPUT_OUTER(lpe_rgba32f_output);
QUORVEL_LPE_OUTPUT_OUTER(lpe_gray32f_output1);
QUORVEL_LPE_OUTPUT_OUTER(lpe_rgb32f_output1);
QUORVEL_LPE_OUTPUT_OUTER(lpe_rgba32f_output1);

#undef QUORVEL_LPE_OUTPUT_OUTER

} // namespace quorvel
