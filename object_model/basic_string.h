// A reference-counted, serializable text object.
#pragma once

#include <string>

#include "object_model/object.h"

namespace iface {

// Keeps one text in an object that can be shared and serialized. The inner class holds the text
// and its behaviour, while the outer class supplies creation, passing the text on to the inner
// constructor. Access through str() and both serialization directions work on the same member.
class basic_string_imp_t : public inner_t<i_string_t, i_serializable_t> {
public:
    static constexpr guid_t clsid_value = "{43D4FF6A-038F-4d67-B193-8D21B14DA8BC}"_guid;

    explicit basic_string_imp_t(i_unknown_t* controller, std::string text = {})
        : inner_t(controller), text_(std::move(text))
    {
    }

    // Gives the member itself, so a change made through it is what serialize writes next.
    std::string& str() override { return text_; }
    const std::string& str() const override { return text_; }

    guid_t clsid() override { return clsid_value; }
    // There are no parts, so the body directly follows the header.
    void write_parts(const iptr<i_serializer_t>&) override {}
    void serialize(const iptr<i_serializer_t>& serializer) override;
    void deserialize(const iptr<i_serializer_t>& serializer) override;

private:
    std::string text_;
};

class basic_string_t final : public outer_t<basic_string_imp_t> {
public:
    using basic_string_imp_t = iface::basic_string_imp_t;
    using outer_t::outer_t;

    static constexpr guid_t class_id = basic_string_imp_t::clsid_value;
    static const any_map& class_info();

    static bool create(const iptr<i_unknown_t>& outer, const std::string& text, const guid_t& iid, void* out)
    {
        return create_object<basic_string_t>(outer, iid, out, text);
    }
};

// Makes a text object holding `text` and answers it as i_string_t.
iptr<i_string_t> make_string(const std::string& text);

} // namespace iface
