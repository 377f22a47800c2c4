#include "toolbox/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace toolbox {

namespace {

std::string systemError(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

void writeAll(const std::string& path, const std::uint8_t* data, std::size_t size, unsigned mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    const std::string temp = path + ".zephon-tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) throw ToolError(systemError(temp, "cannot create"));
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string message = systemError(temp, "cannot write");
            ::close(fd);
            ::unlink(temp.c_str());
            throw ToolError(message);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, mode) != 0 || ::close(fd) != 0) {
        const std::string message = systemError(temp, "cannot finish");
        ::unlink(temp.c_str());
        throw ToolError(message);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string message = systemError(path, "cannot replace");
        ::unlink(temp.c_str());
        throw ToolError(message);
    }
}

}  // namespace

std::vector<std::uint8_t> readBinaryFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ToolError(systemError(path, "cannot open"));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ToolError(systemError(path, "cannot read"));
    return bytes;
}

std::string readTextFile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBinaryFile(path);
    return std::string(bytes.begin(), bytes.end());
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, unsigned mode) {
    writeAll(path, bytes.data(), bytes.size(), mode);
}

void writeFileAtomically(const std::string& path, const std::string& text, unsigned mode) {
    writeAll(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), mode);
}

}  // namespace toolbox
