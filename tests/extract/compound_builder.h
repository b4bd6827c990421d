#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qx::extract::test {

struct Stream {
    std::u16string name;
    std::string bytes;
};

// A version 3 compound file (512-byte sectors) with these root streams;
// streams below 4096 bytes go to the mini stream.
std::string makeCompoundFile(const std::vector<Stream>& streams);

// Word: a document whose pieces are given as (text, 8-bit?).
std::string makeDoc(
    const std::vector<std::pair<std::u16string, bool>>& pieces, bool encrypted = false, bool oneTable = true);

// BIFF records: type and data.
struct BiffRecord {
    std::uint16_t type;
    std::string data;
};
std::string biff(const std::vector<BiffRecord>& records);

// A BIFF8 workbook: sheets of records; sheet names; shared strings.
std::string makeXls(const std::vector<std::pair<std::string, std::vector<BiffRecord>>>& sheets,
    const std::vector<std::string>& sharedStrings = {}, const std::vector<BiffRecord>& globals = {});

// A PowerPoint record: container when `children` is set.
std::string pptRecord(std::uint16_t type, const std::string& body, bool container = false, std::uint16_t instance = 0);

std::string le16s(std::uint16_t v);
// `bytes` bytes of v, most significant first.
std::string bigEndian(std::uint64_t v, int bytes);
std::string le32s(std::uint32_t v);

} // namespace qx::extract::test
