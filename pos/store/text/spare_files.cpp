#include "store/text/spare_files.h"

#include "store/text/store_files.h"

#include <map>

#ifndef _WIN32
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32

int openSpareOf(const char*, std::string&, long long&) { return -1; }
std::string linkSpareOf(const char*) { return ""; }
void spareLinked(const char*, const std::string&, bool) {}

#else

namespace {

// Which file a spare is, so that a name that now holds another file (another
// folder, or one put in its place) is never taken for it.
struct Spare {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
};

bool isThisSpare(const struct stat& info, const Spare& spare)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_dev == spare.device && info.st_ino == spare.inode;
}

// The spares of this program by the file they stand in for; deleted when the
// program ends normally, so that a folder pos has left holds none.
class Spares {
public:
    ~Spares()
    {
        for (const auto& [file, spare] : byFile_) {
            struct stat info;
            if (lstat(spare.name.c_str(), &info) == 0 && isThisSpare(info, spare))
                unlink(spare.name.c_str());
        }
    }
    const Spare* find(const std::string& file) const
    {
        auto it = byFile_.find(file);
        return it == byFile_.end() ? nullptr : &it->second;
    }
    void keep(const std::string& file, const Spare& spare) { byFile_[file] = spare; }
    void forget(const std::string& file) { byFile_.erase(file); }

private:
    std::map<std::string, Spare> byFile_;
};

Spares spares;

} // namespace

int openSpareOf(const char* fileName, std::string& spareName, long long& size)
{
    const Spare* spare = spares.find(fileName);
    if (!spare)
        return -1;
    // Non-blocking: a pipe put in its place must not hold the sale.
    const int fd = open(spare->name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info{};
    const bool known = fd >= 0 && fstat(fd, &info) == 0;
    if (known && isThisSpare(info, *spare)) {
        spareName = spare->name;
        size = info.st_size;
        return fd;
    }
    // Gone (a start of pos tidied it away), or no longer ours alone: a file
    // given another name meanwhile loses only the name we made.
    if (known && info.st_dev == spare->device && info.st_ino == spare->inode)
        unlink(spare->name.c_str());
    if (fd >= 0)
        close(fd);
    spares.forget(fileName);
    return -1;
}

std::string linkSpareOf(const char* fileName)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string name = temporaryNameOf(fileName);
        if (link(fileName, name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            return ""; // no file yet, or no hard links here
    }
    return "";
}

void spareLinked(const char* fileName, const std::string& spareName, bool renamed)
{
    spares.forget(fileName);
    if (spareName.empty())
        return;
    struct stat info;
    if (!renamed || lstat(spareName.c_str(), &info) != 0) {
        std::remove(spareName.c_str());
        return;
    }
    spares.keep(fileName, Spare{spareName, info.st_dev, info.st_ino});
}

#endif
