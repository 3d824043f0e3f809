// The PNG, JPEG and TIFF readers over libpng, libjpeg and libtiff: each chooses the alternative that
// matches the file's layout, sizes the image and decodes it row by row.
#pragma once

#include <string>

#include "image_files/any_image.h"

class png_reader_dynamic {
public:
    explicit png_reader_dynamic(const std::string& name) : name_(name) {}
    void read_image(any_image& image);

private:
    std::string name_;
};

class jpeg_reader_dynamic {
public:
    explicit jpeg_reader_dynamic(const std::string& name) : name_(name) {}
    void read_image(any_image& image);

private:
    std::string name_;
};

class tiff_reader_dynamic {
public:
    explicit tiff_reader_dynamic(const std::string& name) : name_(name) {}
    void read_image(any_image& image);

private:
    std::string name_;
};
