// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/runner/InputWalk.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace mp3conv {

namespace {

namespace fs = std::filesystem;

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
};

std::optional<FileId> idOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

class Walk {
public:
    Walk(InputPlan& plan, const fs::path& outputFolder, const AudioTest& hasAudio, const WalkOptions& options)
        : m_plan(plan), m_outputFolder(outputFolder), m_hasAudio(hasAudio), m_options(options) {
        if (!outputFolder.empty())
            m_outputId = idOf(outputFolder);
    }

    // Where the files of a folder argument go: the output folder itself, or
    // a folder of the argument's name in it.
    void setTreeRoot(const fs::path& root) { m_treeRoot = root; }

    bool cancelled() const {
        return m_options.cancel && m_options.cancel->load(std::memory_order_relaxed) != 0;
    }

    // shown is the folder as the user named it, or joined below that;
    // relative is its place below the named folder.
    void folder(const fs::path& shown, const fs::path& relative) {
        std::error_code error;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(shown, error), end; !error && it != end; it.increment(error))
            entries.push_back(*it);
        if (error) {
            m_plan.notes.push_back("cannot read the folder " + shown.string() + ": " + error.message());
            m_plan.unreadableFolder = true;
            return;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const fs::directory_entry& a, const fs::directory_entry& b) {
                      return a.path().filename().native() < b.path().filename().native();
                  });
        for (const fs::directory_entry& entry : entries) {
            if (cancelled())
                return;
            visit(entry, relative / entry.path().filename());
        }
    }

private:
    void visit(const fs::directory_entry& entry, const fs::path& relative) {
        const std::string shown = entry.path().string();
        std::error_code error;
        const bool link = entry.is_symlink(error);
        // Follows a link: what the entry leads to.
        const fs::file_status target = entry.status(error);
        // Hidden entries are the system's, an application's or a run's
        // unfinished output, never music the user dropped.
        if (entry.path().filename().native().starts_with('.'))
            return;
        if (fs::is_directory(target)) {
            if (link) {
                skip("skipped (link to a folder): " + shown);
                return;
            }
            if (isOutputFolder(entry.path()))
                return;
            folder(entry.path(), relative);
            return;
        }
        // Probing a pipe or a device could block or read forever.
        if (!fs::is_regular_file(target)) {
            skip("skipped (not a file): " + shown);
            return;
        }
        std::string outputFolder;
        if (!m_treeRoot.empty() && relative.has_parent_path())
            outputFolder = (m_treeRoot / relative.parent_path()).lexically_normal().string();
        else if (!m_treeRoot.empty())
            outputFolder = m_treeRoot.string();
        // An output that is up to date needs no probe: a mirror that has
        // not changed costs a walk and a stat per file.
        const bool upToDate = m_options.isUpToDate && m_options.isUpToDate(shown, outputFolder);
        if (!upToDate && !m_hasAudio(shown)) {
            skip("skipped (no audio): " + shown);
            return;
        }
        m_plan.inputs.push_back({shown, outputFolder, upToDate});
        if (m_options.found)
            m_options.found(m_plan.inputs.size());
    }

    void skip(std::string note) {
        m_plan.notes.push_back(std::move(note));
        ++m_plan.skipped;
    }

    bool isOutputFolder(const fs::path& path) const {
        if (!m_outputId)
            return false;
        const std::optional<FileId> id = idOf(path);
        return id && id->device == m_outputId->device && id->inode == m_outputId->inode;
    }

    InputPlan& m_plan;
    const fs::path m_outputFolder;
    const AudioTest& m_hasAudio;
    const WalkOptions& m_options;
    fs::path m_treeRoot;
    std::optional<FileId> m_outputId;
};

} // namespace

InputPlan planInputs(const std::vector<std::string>& arguments, bool recursive,
                     const std::string& outputFolder, const AudioTest& hasAudio, const WalkOptions& options) {
    InputPlan plan;
    fs::path output;
    if (!outputFolder.empty()) {
        std::error_code error;
        output = fs::absolute(outputFolder, error).lexically_normal();
        if (error)
            output = outputFolder;
    }
    Walk walk(plan, output, hasAudio, options);
    for (const std::string& argument : arguments) {
        if (walk.cancelled())
            break;
        std::error_code error;
        if (recursive && fs::is_directory(argument, error)) {
            fs::path root = output;
            if (!output.empty() && options.keepFolderNames) {
                // "Music/" names the folder Music, as "Music" does; the
                // root folder has no name and gives its tree straight.
                fs::path named = fs::path(argument).lexically_normal();
                if (!named.has_filename())
                    named = named.parent_path();
                if (named.has_filename() && named.filename() != "." && named.filename() != "..")
                    root = output / named.filename();
                else if (fs::path absolute = fs::absolute(named, error).lexically_normal();
                         !error && absolute.has_filename())
                    root = output / absolute.filename();
            }
            walk.setTreeRoot(root);
            walk.folder(argument, {});
            continue;
        }
        plan.inputs.push_back({argument, output.string()});
        if (options.found)
            options.found(plan.inputs.size());
    }
    return plan;
}

} // namespace mp3conv
