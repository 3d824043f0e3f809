// Prints the size of a colour PFM (the program's test frame) and the mean colour of the 5 x 5 pixels at
// its centre: "width height red green blue". Exits with 1 when the file is no whole colour PFM.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pfm_probe frame.pfm\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    float scale = 0;
    in >> magic >> width >> height >> scale;
    in.get();
    if (!in || magic != "PF" || scale >= 0 || width < 5 || height < 5 || width > 65536 || height > 65536)
        return 1;
    std::vector<float> rgb(std::size_t(width) * std::size_t(height) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size() * sizeof(float)));
    if (!in)
        return 1;
    double sum[3] = {0, 0, 0};
    for (int y = height / 2 - 2; y <= height / 2 + 2; ++y)
        for (int x = width / 2 - 2; x <= width / 2 + 2; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3 + std::size_t(c)];
    std::printf("%d %d %.6g %.6g %.6g\n", width, height, sum[0] / 25, sum[1] / 25, sum[2] / 25);
    return 0;
}
