// The user's folders as the core needs them: the documents folder, the user folder "QuorvelRT" inside it
// and the render output folder inside that. Nothing is created here.
#pragma once

#include <filesystem>

namespace quorvel {

// $QUORVELRT_USER_DIR when set, else the freedesktop documents folder (XDG_DOCUMENTS_DIR of the user's
// user-dirs.dirs), else $HOME.
std::filesystem::path documents_folder();
std::filesystem::path user_folder();
std::filesystem::path render_output_folder();

} // namespace quorvel
