#pragma once

#include "extract/source.h"
#include "extract/xml_reader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qx::extract {

// A ZIP package read in place: the central directory through positional
// reads, parts inflated as streams, names found without regard to ASCII case
// or slash direction, and one budget of inflated bytes for all parts.
class Zip {
public:
    class Entry {
    public:
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        // Inflated bytes written, 0 at the end of the entry.
        std::size_t read(char* buffer, std::size_t capacity);

    private:
        friend class Zip;
        struct Stream;
        Entry(Zip& zip, std::unique_ptr<Stream> stream);
        Zip& zip_;
        std::unique_ptr<Stream> stream_;
    };

    Zip(Source& source, std::uint64_t budget);
    ~Zip();
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    bool ok() const { return ok_; }
    std::optional<std::uint32_t> find(std::string_view name) const;
    std::unique_ptr<Entry> open(std::uint32_t index);
    const std::vector<std::string>& names() const { return names_; }

private:
    struct Record {
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t localHeader = 0;
    };
    bool readDirectory();

    Source& source_;
    std::uint64_t budget_;
    bool ok_ = false;
    std::vector<std::string> names_;
    std::vector<Record> records_;
    std::unordered_map<std::string, std::uint32_t> index_;
};

// The fill function of an XmlReader over an entry; the entry must outlive it.
XmlReader::Fill fillFrom(Zip::Entry& entry);

} // namespace qx::extract
