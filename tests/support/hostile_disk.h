#pragma once
// Unlucky disks for store tests: a small file system that fills up, and a folder the game may
// not write. Both need either root (mounts) or, for the read-only folder, a user that permission
// bits stop; a test that can have neither skips.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hoist::test {

/// A tmpfs of `bytes` mounted on `dir` (created) for as long as the object lives.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& dir, std::size_t bytes) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    /// Fills what is left of the disk with a filler file.
    void Fill() {
        std::ofstream out(dir_ / "filler", std::ios::binary | std::ios::app);
        std::vector<char> block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
    }
    /// Gives the space back.
    void Free() {
        std::error_code ec;
        std::filesystem::remove(dir_ / "filler", ec);
    }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

/// Makes `dir` read-only for this process while the object lives: a read-only bind mount of the
/// folder on itself as root, else its permission bits. Usable() is false if neither works.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& dir) : dir_(dir) {
        if (geteuid() == 0) {
            mounted_ = mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) == 0;
            if (mounted_ &&
                mount(nullptr, dir_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                umount2(dir_.c_str(), MNT_DETACH);
                mounted_ = false;
            }
            usable_ = mounted_;
        } else {
            std::error_code ec;
            std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
                                         ec);
            usable_ = !ec;
        }
    }
    ~ReadOnlyFolder() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        else if (usable_) {
            std::error_code ec;
            std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Usable() const { return usable_; }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    bool usable_ = false;
};

}  // namespace hoist::test
