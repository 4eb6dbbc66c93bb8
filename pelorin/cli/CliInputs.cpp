#include "pelorin/cli/CliInputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin::cli {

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
    Walk(InputPlan& plan, const fs::path& outputFolder, const AudioTest& hasAudio)
        : m_plan(plan), m_outputFolder(outputFolder), m_hasAudio(hasAudio) {
        if (!outputFolder.empty())
            m_outputId = idOf(outputFolder);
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
        for (const fs::directory_entry& entry : entries)
            visit(entry, relative / entry.path().filename());
    }

private:
    void visit(const fs::directory_entry& entry, const fs::path& relative) {
        const std::string shown = entry.path().string();
        std::error_code error;
        const bool link = entry.is_symlink(error);
        // Follows a link: what the entry leads to.
        const fs::file_status target = entry.status(error);
        if (fs::is_directory(target)) {
            if (link) {
                m_plan.notes.push_back("skipped (link to a folder): " + shown);
                return;
            }
            if (entry.path().filename().native().starts_with('.') || isOutputFolder(entry.path()))
                return;
            folder(entry.path(), relative);
            return;
        }
        // Probing a pipe or a device could block or read forever.
        if (!fs::is_regular_file(target)) {
            m_plan.notes.push_back("skipped (not a file): " + shown);
            return;
        }
        if (!m_hasAudio(shown)) {
            m_plan.notes.push_back("skipped (no audio): " + shown);
            return;
        }
        std::string outputFolder;
        if (!m_outputFolder.empty() && relative.has_parent_path())
            outputFolder = (m_outputFolder / relative.parent_path()).lexically_normal().string();
        else if (!m_outputFolder.empty())
            outputFolder = m_outputFolder.string();
        m_plan.inputs.push_back({shown, outputFolder});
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
    std::optional<FileId> m_outputId;
};

} // namespace

InputPlan planInputs(const std::vector<std::string>& arguments, bool recursive,
                     const std::string& outputFolder, const AudioTest& hasAudio) {
    InputPlan plan;
    fs::path output;
    if (!outputFolder.empty()) {
        std::error_code error;
        output = fs::absolute(outputFolder, error).lexically_normal();
        if (error)
            output = outputFolder;
    }
    Walk walk(plan, output, hasAudio);
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (recursive && fs::is_directory(argument, error)) {
            walk.folder(argument, {});
            continue;
        }
        plan.inputs.push_back({argument, output.string()});
    }
    return plan;
}

std::vector<std::string> splitFileList(std::string_view text, bool nullSeparated) {
    const char end = nullSeparated ? '\0' : '\n';
    std::vector<std::string> paths;
    while (!text.empty()) {
        const std::size_t at = text.find(end);
        const std::string_view path = text.substr(0, at);
        if (!path.empty())
            paths.emplace_back(path);
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return paths;
}

std::expected<std::vector<std::string>, std::string> readFileList(const std::string& path,
                                                                  bool nullSeparated) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(std::string(std::strerror(errno)));
    std::string text;
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    if (!standardInput)
        ::close(fd);
    if (error != 0)
        return std::unexpected(std::string(std::strerror(error)));
    return splitFileList(text, nullSeparated);
}

} // namespace pelorin::cli
