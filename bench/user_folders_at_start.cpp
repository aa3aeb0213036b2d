// Linked into every benchmark: before main runs, the session's folders,
// media library and settings are pointed at a folder of this process under
// the temporary folder, so that no benchmark touches the home folder.
#include "bench/bench_user_folders.h"

namespace {

[[maybe_unused]] const bool userFoldersMoved = (useBenchUserFolders(), true);

} // namespace
