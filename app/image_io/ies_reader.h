// The IES photometric reader (LM-63 text files with TILT=NONE) and its 512 x 256 goniometric table of
// relative intensity over every direction, normalised to a weighted total of 4 pi.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image_files/any_image.h"

class ies_file_t {
public:
    explicit ies_file_t(const std::string& name);

    bool parse(const std::string& name);
    void reset();
    bool read_keywords(std::istream& stream);
    bool read_photometric_data(std::istream& stream);

    std::string version = "NONE";
    std::map<std::string, std::string> keywords;
    std::uint32_t lamp_count = 0;
    double lumens_per_lamp = 0;
    double candela_multiplier = 0;
    std::uint32_t vertical_angle_count = 0;
    std::uint32_t horizontal_angle_count = 0;
    std::uint32_t photometric_type = 0;
    std::uint32_t units_type = 0;
    double width = 0, length = 0, height = 0;
    double ballast_factor = 0;
    double ballast_lamp_factor = 0;
    double input_watts = 0;
    std::vector<double> vertical_angles;
    std::vector<double> horizontal_angles;
    std::vector<std::vector<double>> candela;
    bool valid = false;

private:
    std::uint64_t bytes_left_ = 0;
};

using goniometric_table_t = boost::gil::gray32f_image_t;

// Leaves the table empty when the file is not valid or its angles are refused.
void ies_to_goniometric_table(const ies_file_t& file, std::shared_ptr<goniometric_table_t>& table);
