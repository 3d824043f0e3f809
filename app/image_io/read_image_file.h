// The one entry through which the application reads a picture: the name is checked against the accepted
// extensions, the reader is chosen by the extension, and the picture comes back with its format's gamma.
#pragma once

#include <memory>
#include <string>

#include "image_files/any_image.h"

// Both outputs are written only after a reader has succeeded; an IES file that is refused returns
// without writing either.
void read_image_file(const std::string& name, std::shared_ptr<any_image>& image, float& gamma);
