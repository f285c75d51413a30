// Made-up FIT files for the reader's tests and the fuzz target's seeds: definition and data
// messages put together from the format's description, a check value computed bit by bit (not by
// the reader's table). Header only and free of GoogleTest.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pk::test {

struct FitField {
  std::uint8_t number;
  std::uint8_t size;
  std::uint8_t baseType;  // for a developer field, its developer data index
};

// FIT's CRC-16: the reflected polynomial 0xA001, from 0, a bit at a time.
inline std::uint16_t fitCrcBitwise(std::string_view bytes, std::uint16_t crc = 0) {
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
  }
  return crc;
}

class FitWriter {
 public:
  // A 14-byte header with its check value (or 0 there, a writer's way of leaving it out), or the
  // older 12-byte one without.
  explicit FitWriter(std::size_t headerSize = 14, bool headerCheck = true)
      : headerSize_(headerSize), headerCheck_(headerCheck) {}

  FitWriter& define(int local, std::uint16_t message, std::vector<FitField> fields,
                    bool bigEndian = false, std::vector<FitField> developer = {}) {
    const bool hasDeveloper = !developer.empty();
    records_ += static_cast<char>(0x40 | (hasDeveloper ? 0x20 : 0) | local);
    records_ += '\0';
    records_ += static_cast<char>(bigEndian ? 1 : 0);
    records_ += static_cast<char>(bigEndian ? message >> 8 : message & 0xFF);
    records_ += static_cast<char>(bigEndian ? message & 0xFF : message >> 8);
    records_ += static_cast<char>(fields.size());
    for (const FitField& f : fields)
      records_ += {char(f.number), char(f.size), char(f.baseType)};
    if (hasDeveloper) {
      records_ += static_cast<char>(developer.size());
      for (const FitField& f : developer)
        records_ += {char(f.number), char(f.size), char(f.baseType)};
    }
    definitions_[local] = Definition{bigEndian, std::move(fields), std::move(developer)};
    return *this;
  }

  // One value a field, each in its field's size and its definition's byte order; developer
  // fields are filled with bytes that would read as record headers if they were not passed over.
  FitWriter& data(int local, const std::vector<std::uint64_t>& values) {
    records_ += static_cast<char>(local);
    return values_(local, values);
  }
  FitWriter& compressed(int local, unsigned timeOffset, const std::vector<std::uint64_t>& values) {
    records_ += static_cast<char>(0x80 | (local << 5) | (timeOffset & 0x1F));
    return values_(local, values);
  }
  FitWriter& raw(std::string_view bytes) {
    records_ += bytes;
    return *this;
  }

  std::string file() const {
    std::string out;
    out += static_cast<char>(headerSize_);
    out += static_cast<char>(0x20);   // protocol 2.0
    out += {char(0x08), char(0x08)};  // a profile version
    for (int i = 0; i < 4; ++i)
      out += static_cast<char>((records_.size() >> (8 * i)) & 0xFF);
    out += ".FIT";
    if (headerSize_ >= 14) {
      const std::uint16_t crc = headerCheck_ ? fitCrcBitwise(out) : 0;
      out += {char(crc & 0xFF), char(crc >> 8)};
      out.resize(headerSize_, '\0');
    }
    out += records_;
    const std::uint16_t crc = fitCrcBitwise(out);
    out += {char(crc & 0xFF), char(crc >> 8)};
    return out;
  }

 private:
  struct Definition {
    bool bigEndian;
    std::vector<FitField> fields;
    std::vector<FitField> developer;
  };

  FitWriter& values_(int local, const std::vector<std::uint64_t>& values) {
    const Definition& d = definitions_.at(local);
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
      const std::uint64_t value = i < values.size() ? values[i] : ~0ULL;
      const std::size_t size = d.fields[i].size;
      for (std::size_t b = 0; b < size; ++b) {
        const std::size_t shift = 8 * (d.bigEndian ? size - 1 - b : b);
        records_ += static_cast<char>(shift < 64 ? (value >> shift) & 0xFF : 0);
      }
    }
    for (const FitField& f : d.developer)
      records_.append(f.size, '\x41');
    return *this;
  }

  std::size_t headerSize_;
  bool headerCheck_;
  std::string records_;
  std::map<int, Definition> definitions_;
};

}  // namespace pk::test
