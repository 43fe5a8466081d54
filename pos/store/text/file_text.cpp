/*
 * Reads a whole file into a string in 64 KiB chunks, telling a missing file (ENOENT) apart from
 * other failures and giving the system's reason.
 */
#include "store/text/file_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

FileTextRead readFileText(const std::string& fileName, std::string& text, std::string& why, unsigned* permissions)
{
    text.clear();
    why.clear();
    FILE* in = std::fopen(fileName.c_str(), "rb");
    if (!in) {
        why = std::strerror(errno);
        return errno == ENOENT ? FileTextRead::Missing : FileTextRead::Failed;
    }
    if (permissions) {
#ifdef _WIN32
        struct _stat info;
        const bool known = _fstat(_fileno(in), &info) == 0;
#else
        struct stat info;
        const bool known = fstat(fileno(in), &info) == 0;
#endif
        *permissions = known ? static_cast<unsigned>(info.st_mode) & 07777 : 07777;
    }
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        text.append(chunk, n);
    const bool failed = std::ferror(in) != 0;
    // errno is kept before fclose can change it; EIO is given when a read error left it at 0.
    const int readError = errno;
    std::fclose(in);
    if (failed) {
        why = std::strerror(readError != 0 ? readError : EIO);
        return FileTextRead::Failed;
    }
    return FileTextRead::Ok;
}
