// Spectrum text files: ".spd" files of wavelength-value samples (or evenly spaced values between a least
// and a greatest wavelength) and ".nk" files of refractive index and extinction per wavelength, read into
// "RegularSPD" nodes that an undoable command adds to a graph.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

#include "app/commands/command_host.h"
#include "app/commands/node_helpers.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi {

enum class spectrum_file_kind { spectrum, refraction_absorption };

// What a file says, before the checks: wavelengths in nanometres, `min` and `max` in metres (-1 when
// not given).
struct spectrum_samples_t {
    std::string format;
    float min = -1, max = -1, wavelength_scale = 1, value_scale = 1;
    std::vector<float> wavelengths;
    std::vector<float> values;   // the spectrum's values, or the refractive indices
    std::vector<float> k_values; // extinction, refraction-absorption files only
};

// Reads the lines of a file. A line of 2000 characters or more throws "Line too long".
spectrum_samples_t read_spectrum_samples(std::istream& in, spectrum_file_kind kind);
// Throws the file's error text unless the samples can fill the kind's nodes.
void check_spectrum_samples(const spectrum_samples_t& samples, spectrum_file_kind kind);

// Hands the checked samples to a spectrum node: evenly spaced values for "min-max", else 30 samples
// resampled from the wavelength-value pairs. A table the core refuses throws "Invalid values".
void fill_spectrum(quorvel::api::i_regular_spd_t& spd, const spectrum_samples_t& samples, const std::vector<float>& values);

// Read, check and make the nodes (not yet added): one command adds the spectrum node named after the
// file + " spectrum" at `position`; the other adds "<name> refraction" at x - 5 and "<name> absorption"
// at x + 5 as one step. Failures throw std::runtime_error with the reader's text; nothing is added.
iface::iptr<iface::i_command_t> import_spectrum_file(const std::filesystem::path& path, command_host_t& controller,
                                                     const vector2f& position,
                                                     const iface::iptr<GraphEditor::i_graph_t>& graph);
iface::iptr<iface::i_command_t> import_nk_spectrum_file(const std::filesystem::path& path, command_host_t& controller,
                                                        const vector2f& position,
                                                        const iface::iptr<GraphEditor::i_graph_t>& graph);

} // namespace dorevezuvi
