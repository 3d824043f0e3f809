// Typed lookups of a parameter map and the value guards of the descriptor controls. A lookup writes its
// output only when the key exists with an accepted type; a guard replaces a value of another type by the
// descriptor's "default" (or its fallback).
#pragma once

#include "widgets/kx/bmp_image.h"
#include "widgets/kx/vec.h"
#include "widgets/params/controls/irregular_curve.h"
#include "widgets/params/param_descriptors.h"

#include <string>
#include <vector>

namespace OstrandWidgets {

bool get_param_string(const char* key, const parameter_map& map, std::wstring& out);
bool get_param_narrow_string(const char* key, const parameter_map& map, std::string& out);
std::string param_narrow_string(const char* key, const parameter_map& map);
// A bool, or any arithmetic value (not zero reads as true).
bool get_param_bool(const char* key, const parameter_map& map, bool& out);
// The conversion behind get_param_bool on a held value: false (out untouched) for an empty value or a
// value of no arithmetic type.
bool any_to_bool(const boost::any& value, bool& out);
// The conversion behind get_param_float on a held value: every arithmetic type; false (out untouched)
// for an empty value or a value of no arithmetic type.
bool any_to_number(const boost::any& value, float& out);
bool get_param_float(const char* key, const parameter_map& map, float& out);
bool get_param_double(const char* key, const parameter_map& map, double& out);
// Floating values are truncated toward zero and clamped to the int range (NaN reads as 0).
bool get_param_int(const char* key, const parameter_map& map, int& out);
bool get_param_vec2f(const char* key, const parameter_map& map, kx::math::vec2<float>& out);
bool get_param_vec3f(const char* key, const parameter_map& map, kx::math::vec3<float>& out);
bool get_param_vec4f(const char* key, const parameter_map& map, kx::math::vec4<float>& out);
bool get_param_vec2i(const char* key, const parameter_map& map, kx::math::vec2<int>& out);
bool get_param_map(const char* key, const parameter_map& map, parameter_map& out);
bool get_param_map_vector(const char* key, const parameter_map& map, descriptor_vector& out);
bool get_param_spectrum(const char* key, const parameter_map& map, QorvIrregularSpectrum& out);
bool get_param_bmp_image(const char* key, const parameter_map& map, kx::image::bmp_image& out);
bool get_param_any_vector(const char* key, const parameter_map& map, any_vector& out);
bool get_param_wstring_vector(const char* key, const parameter_map& map, std::vector<std::wstring>& out);
// Exactly a vector of UTF-8 texts.
bool get_param_string_vector(const char* key, const parameter_map& map, std::vector<std::string>& out);
bool get_param_string_pair_map(const char* key, const parameter_map& map,
                                std::map<std::string, std::pair<std::string, std::string>>& out);
void param_map_set_string(const char* key, parameter_map& map, const std::string& text);

void ensure_float_value(boost::any& value, const parameter_map& descriptor, float fallback = 0);
void ensure_double_value(boost::any& value, const parameter_map& descriptor, double fallback = 0);
void ensure_int_value(boost::any& value, const parameter_map& descriptor, int fallback = 0);
void ensure_bool_value(boost::any& value, const parameter_map& descriptor, bool fallback = false);
void ensure_vec2f_value(boost::any& value, const parameter_map& descriptor, kx::math::vec2<float> fallback = {});
void ensure_vec3f_value(boost::any& value, const parameter_map& descriptor, kx::math::vec3<float> fallback = {});
void ensure_vec4f_value(boost::any& value, const parameter_map& descriptor, kx::math::vec4<float> fallback = {});
// Keeps a narrow or a wide text; anything else becomes "default" as a wide text.
void ensure_string_value(boost::any& value, const parameter_map& descriptor);
// Keep exactly a narrow (first) or a wide (second) text; anything else becomes "default" in that form.
void ensure_narrow_string_value(boost::any& value, const parameter_map& descriptor);
void ensure_wide_string_value(boost::any& value, const parameter_map& descriptor);
// A wide list becomes the UTF-8 list; a UTF-8 list stays; anything else becomes "default" or empty.
void ensure_string_list_value(boost::any& value, const parameter_map& descriptor);
// A parameter map stays; anything else becomes the "default" map or an empty one.
void ensure_map_value(boost::any& value, const parameter_map& descriptor);
// Rows (a vector of parameter maps or of anys) stay; anything else becomes the "default" rows or none.
void ensure_rows_value(boost::any& value, const parameter_map& descriptor);
// A vector of anys stays; anything else becomes the "default" vector or an empty one.
void ensure_any_vector_value(boost::any& value, const parameter_map& descriptor);

} // namespace OstrandWidgets
