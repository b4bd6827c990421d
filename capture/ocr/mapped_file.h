#pragma once

#include <QString>

#include <cstddef>
#include <memory>

// A file mapped read-only into memory, for a runtime that uses a model's
// bytes in place. Opened without blocking and without following a last
// symlink; only a non-empty regular file of at most a given size.
namespace qx::capture::ocr {

class MappedFile {
public:
    // Null for anything else, or when the file cannot be mapped.
    static std::shared_ptr<const MappedFile> open(const QString& path, qint64 limit);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const void* data() const { return data_; }
    size_t size() const { return size_; }
    // Lets the pages read so far go; those used again come back from the
    // file (the system's cache) on first touch.
    void releaseResidentPages() const;

private:
    MappedFile(void* data, size_t size);

    void* data_;
    size_t size_;
};

} // namespace qx::capture::ocr
