/*
 * Maps a non-empty regular file read-only and hands it out as a shared object whose destructor
 * unmaps it, so a pointer from data() is good only while a holder remains.
 */
#include "capture/ocr/mapped_file.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::capture::ocr {

MappedFile::MappedFile(void* data, size_t size)
    : data_(data)
    , size_(size)
{
}

MappedFile::~MappedFile()
{
    munmap(data_, size_);
}

void MappedFile::releaseResidentPages() const
{
    madvise(data_, size_, MADV_DONTNEED);
}

std::shared_ptr<const MappedFile> MappedFile::open(const QString& path, qint64 limit)
{
    // O_NONBLOCK keeps a FIFO at this path from blocking the open until a writer comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    void* data = MAP_FAILED;
    // The checks run on the open descriptor, so the file tested is the file mapped; the mapping
    // outlives the descriptor's close.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 && status.st_size <= limit)
        data = mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return nullptr;
    return std::shared_ptr<const MappedFile>(new MappedFile(data, size_t(status.st_size)));
}

} // namespace qx::capture::ocr
