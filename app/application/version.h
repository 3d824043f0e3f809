// The product and version descriptor.
#pragma once

#include <string>

namespace dorevezuvi {

class vers_t {
public:
    virtual ~vers_t() = default;
    virtual std::wstring folder_name() const = 0;
    virtual std::string product_name() const = 0;
    virtual std::string product_name_version() const = 0;
};

class vers_release_t final : public vers_t {
public:
    std::wstring folder_name() const override;
    std::string product_name() const override;
    std::string product_name_version() const override;
};

// The process-wide descriptor; callers neither keep nor free it.
vers_t* get_vers();

constexpr const char* version_number = "1.2.4";

} // namespace dorevezuvi
