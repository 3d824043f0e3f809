// Light-path-expression labels: texts interned once for the process, so that labels compare by handle.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

// A handle of an interned text. The default handle is the null label ("no label"); the empty text is
// interned like any other, so it differs from the null label. Handles stay valid for the process.
class label_t {
public:
    constexpr label_t() noexcept = default;

    // The handle of `text`; equal texts give equal handles. Takes a lock: for node updates, not per sample.
    static label_t intern(const std::string& text);

    bool is_null() const noexcept { return text_ == nullptr; }
    // A number that identifies the label for the process (0 for the null label).
    std::uintptr_t id() const noexcept { return reinterpret_cast<std::uintptr_t>(text_); }
    // The text; empty for the null label.
    const std::string& text() const noexcept;

    friend bool operator==(label_t a, label_t b) noexcept { return a.text_ == b.text_; }
    friend bool operator!=(label_t a, label_t b) noexcept { return a.text_ != b.text_; }
    // By identity, not by text: sorted tables of labels are searched without touching the texts.
    friend bool operator<(label_t a, label_t b) noexcept { return std::less<const std::string*>()(a.text_, b.text_); }

private:
    explicit label_t(const std::string* text) noexcept : text_(text) {}

    const std::string* text_ = nullptr;
};

} // namespace quorvel
