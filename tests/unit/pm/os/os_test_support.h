#pragma once
// A scratch directory mapped as drive C for the length of a test; the previous map comes back after.

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "pm/os/dos_path.h"

namespace pm::testing {

class ScratchDrive {
  public:
    ScratchDrive() : saved_(driveMap()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zephon-os-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
        setDriveMap({{'C', root_}});
    }
    ~ScratchDrive() {
        setDriveMap(saved_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Makes a file (and its directories) under the root; `relative` uses '/'.
    std::filesystem::path file(const std::string& relative, const std::string& content = "x") const {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::filesystem::path dir(const std::string& relative) const {
        std::filesystem::create_directories(root_ / relative);
        return root_ / relative;
    }

  private:
    DriveMap saved_;
    std::filesystem::path root_;
};

}  // namespace pm::testing
