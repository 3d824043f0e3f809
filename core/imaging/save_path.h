// Where an image save may write: a relative path lies in the user's render output folder and may not leave
// it; an absolute path is written when the user set it, while one that came with a project, library or host
// file is written only inside the user's QuorvelRT folder. Symbolic links are followed before the check.
#pragma once

#include <string>

namespace quorvel {

struct save_target_t {
    // The file to write; empty when refused.
    std::string path;
    // Why it was refused.
    std::string reason;
};

// `set_by_user`: the path was edited in this session, not read with a stored file.
save_target_t resolve_save_path(const std::string& text, bool set_by_user);

// Whether the extension of the path's last component is ".hdr" or ".exr", in any case.
bool is_high_dynamic_range_path(const std::string& text);

bool is_valid_utf8(const std::string& text);

} // namespace quorvel
