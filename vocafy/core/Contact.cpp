// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/Contact.h"

#include <system_error>

namespace vocafy {

namespace fs = std::filesystem;

fs::path contactPage(const fs::path& program) {
    const fs::path bin = program.parent_path();
    // The program's own path is a resolved one, so ".." can be taken away by
    // the letter.
    for (const fs::path& folder :
         {bin / "doc", (bin / ".." / "share" / "doc" / "pelorin").lexically_normal()}) {
        std::error_code ignored;
        const fs::path page = folder / kContactPageName;
        if (fs::is_regular_file(page, ignored)) {
            return page;
        }
    }
    return {};
}

fs::path contactPageOfRunningProgram() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : contactPage(program);
}

} // namespace vocafy
