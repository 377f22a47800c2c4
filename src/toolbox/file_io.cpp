/*
 * Reads and writes whole files through POSIX calls and turns their failures into ToolError, with
 * the path, the action and the system's reason. Both public writers end in one routine, which
 * looks at what stands at the path and either builds a temporary file and renames it or writes in
 * place. Cleaning up can change errno, so the error paths save it before they close or unlink
 * anything.
 */
#include "toolbox/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace toolbox {

namespace {

// The default argument is evaluated at each call, so errno must still be that of the failed call;
// a caller that cleans up first passes its saved copy.
std::string systemError(const std::string& path, const char* what, int error = errno) {
    return path + ": " + what + ": " + std::strerror(error);
}

// Writes every byte; false with errno set on failure.
bool writeFully(int fd, const std::uint8_t* data, std::size_t size) {
    // One write may take only part of the data. If the first of 100000 bytes takes 65536, the next
    // starts at offset 65536 and asks for the remaining 34464.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            // A signal came before anything was written, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be followed
// by a slash and a name.
std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A device, a pipe or a link: written where it stands, never replaced by a new file.
void writeInPlace(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // Without O_CREAT the target must already exist, so a link that points nowhere fails here.
    // O_NOCTTY keeps a terminal opened as output from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw ToolError(systemError(path, "cannot open for writing"));
    if (!writeFully(fd, data, size)) {
        const int error = errno;
        ::close(fd);
        throw ToolError(systemError(path, "cannot write", error));
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) throw ToolError(systemError(path, "cannot write"));
}

void writeAll(const std::string& path, const std::uint8_t* data, std::size_t size, unsigned mode,
              FileMode rule) {
    struct stat st {};
    // lstat does not follow links, so a link is seen as one and goes to writeInPlace; with stat
    // the rename below would replace the link itself.
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) throw ToolError(path + ": is a directory");
        writeInPlace(path, data, size);
        return;
    }
    // Drops the file type and keeps the permission, set-id and sticky bits: 0100640 becomes 0640.
    if (exists && rule == FileMode::KeepExisting) mode = st.st_mode & 07777;
    // mkstemp makes a new file of a name nobody could have planted, readable by the owner only
    // until it is complete.
    std::string temp = directoryOf(path) + "/." + baseNameOf(path) + ".XXXXXX";
    // Puts the chosen name into temp itself, so the later unlink and rename use the real one. The
    // file lies in the target's directory because rename cannot cross file systems.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw ToolError(systemError(directoryOf(path), "cannot create a file in"));
    // Always throws, so the code after a call to it runs only on success. It closes the descriptor
    // and must not be used once that is closed.
    const auto fail = [&](const char* what) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw ToolError(systemError(path, what, error));
    };
    if (!writeFully(fd, data, size)) fail("cannot write");
    // A file replaced by root keeps its owner, as a file rewritten in place would.
    if (exists && ::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0)
        fail("cannot keep the owner of");
    // Comes after fchown, which can clear the set-id bits. Setting the mode on the descriptor also
    // leaves the umask out of it.
    if (::fchmod(fd, mode) != 0) fail("cannot set the permissions of");
    // Checked before the rename, so that a late write error leaves the old file in place.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw ToolError(systemError(path, "cannot write", error));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw ToolError(systemError(path, "cannot replace", error));
    }
}

}  // namespace

std::vector<std::uint8_t> readBinaryFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw ToolError(systemError(path, "cannot open"));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw ToolError(systemError(path, "cannot read", error));
    }
    // Opening a directory for reading succeeds, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw ToolError(path + ": is a directory, not a file");
    }
    std::vector<std::uint8_t> bytes;
    // Only saves reallocations: the loop reads to the end of the file, whatever size was reported.
    if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            throw ToolError(systemError(path, "cannot read", error));
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

std::string readTextFile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBinaryFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Follows links and is true for a directory as well. Any failure of stat gives false, not just a
// missing file.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, unsigned mode,
                         FileMode rule) {
    writeAll(path, bytes.data(), bytes.size(), mode, rule);
}

void writeFileAtomically(const std::string& path, const std::string& text, unsigned mode, FileMode rule) {
    writeAll(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), mode, rule);
}

// Compares device and inode, so another spelling of the path or a link to the input is recognised.
// Standard input ("-"), a path that cannot be examined and anything but a regular file pass.
void refuseSameFile(const std::string& input, const std::string& output) {
    struct stat in {
    }, out{};
    if (input == "-" || ::stat(input.c_str(), &in) != 0 || ::stat(output.c_str(), &out) != 0) return;
    if (S_ISREG(in.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        throw ToolError(output + ": is the input file; write the output to another file");
}

}  // namespace toolbox
