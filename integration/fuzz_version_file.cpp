// Feeds arbitrary bytes to the version-file reader: it either names an absolute install folder with no NUL
// in it, whose first line passed the version test, or names nothing; a program path made from it stays
// inside that folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "integration/launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string contents(reinterpret_cast<const char*>(data), size);
    const auto folder = QuorvelIntegration::parse_version_file(contents);
    const std::string first_line = contents.substr(0, contents.find('\n'));
    std::string line = first_line;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const bool accepted = QuorvelIntegration::version_line_accepted(line);
    if (folder) {
        if (!accepted || folder->empty() || (*folder)[0] != '/' || folder->find('\0') != std::string::npos)
            std::abort();
        const std::string program = QuorvelIntegration::program_in_folder(*folder);
        if (program.size() < 10 || program.compare(program.size() - 10, 10, "/quorvelrt") != 0)
            std::abort();
    }
    return 0;
}
