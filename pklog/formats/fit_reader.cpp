// The FIT reader: file headers, definition and data messages (normal and compressed-timestamp
// headers, either byte order, developer fields passed over) and check values, driven by the
// profile's tables. Bytes come a buffer at a time; a data message is read only at the fields the
// tables ask for and passed over elsewhere, so a file's records cost no allocation.
#include "pklog/formats/fit_reader.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/fit_crc.hpp"
#include "pklog/formats/fit_profile.hpp"
#include "pklog/formats/gzip_input.hpp"

namespace pk::pklog {

namespace {

using fit::kFields;
using fit::Slot;

constexpr std::size_t kBuffer = 64 * 1024;  // far more than the 770 bytes of a largest definition
constexpr std::size_t kLocalTypes = 16;
constexpr std::size_t kShortHeader = 12;  // no header check value
constexpr std::size_t kLongHeader = 14;
constexpr unsigned kProtocolMajor = 2;

std::uint32_t little32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t little16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// A field the tables ask for, where it lies in its data message.
struct Spot {
  std::uint32_t offset;
  std::uint8_t size;
  std::uint8_t baseType;
  std::uint8_t field;  // its row of kFields
};

struct Definition {
  bool defined = false;
  bool bigEndian = false;
  std::uint16_t message = 0;
  std::uint32_t size = 0;  // of its data messages, developer fields included
  std::uint8_t spots = 0;
  std::array<Spot, fit::kFieldCount> spot{};
};

// The values of the fields a data message gave, scaled.
struct Values {
  std::array<double, fit::kSlotCount> value{};
  unsigned given = 0;  // a bit for each slot
  bool has(Slot slot) const { return (given >> static_cast<unsigned>(slot)) & 1U; }
  double operator[](Slot slot) const { return value[static_cast<std::size_t>(slot)]; }
  // A date_time or an enum: a whole number of 32 bits, whatever type the file gave it.
  std::optional<std::uint32_t> whole(Slot slot) const {
    const double v = value[static_cast<std::size_t>(slot)];
    if (!has(slot) || !(v >= 0 && v <= 0xFFFFFFFFU) || v != std::floor(v)) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  }
  void set(Slot slot, double v) {
    value[static_cast<std::size_t>(slot)] = v;
    given |= 1U << static_cast<unsigned>(slot);
  }
};

// A field's first value by its base type and byte order; none when it is the type's invalid
// marker, is no number, or is shorter than its type.
bool decode(const unsigned char* p, std::size_t size, std::uint8_t typeByte, bool bigEndian,
            double& out) {
  const std::size_t index = typeByte & 0x1F;
  if (index >= fit::kBaseTypeCount) return false;
  const fit::BaseType& type = fit::kBaseTypes[index];
  if (!type.numeric || type.size > size) return false;
  std::uint64_t raw = 0;
  for (std::size_t i = 0; i < type.size; ++i) {
    raw |= static_cast<std::uint64_t>(p[bigEndian ? type.size - 1 - i : i]) << (8 * i);
  }
  if (raw == type.invalid) return false;
  if (type.isFloat) {
    out = type.size == 4
              ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)))
              : std::bit_cast<double>(raw);
    return std::isfinite(out);
  }
  if (type.isSigned) {
    const unsigned shift = 64 - 8 * type.size;
    out = static_cast<double>(static_cast<std::int64_t>(raw << shift) >> shift);
  } else {
    out = static_cast<double>(raw);
  }
  return true;
}

class FitStream {
 public:
  FitStream(TextSource& source, const std::string& name)
      : source_(source), name_(name), buffer_(std::make_unique<unsigned char[]>(kBuffer)) {}

  std::vector<Activity> read() {
    while (fill(1)) {
      ++file_;
      readFile();
      for (Activity& activity : pending_)
        given_.push_back(std::move(activity));
      pending_.clear();
    }
    if (file_ == 0) fail("not a FIT file: it is empty");
    if (given_.size() > 1) {
      for (std::size_t i = 0; i < given_.size(); ++i) {
        given_[i].source = name_ + ", session " + std::to_string(i + 1);
      }
    }
    return std::move(given_);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    if (file_ <= 1) dataError(name_ + ": " + what);
    dataError(name_ + " (FIT file " + std::to_string(file_) + " in it): " + what);
  }

  [[noreturn]] void cutShort() const {
    const std::uint64_t there = base_ + end_ - recordsStart_;
    fail("cut short: its header gives " + std::to_string(recordsSize_) +
         " bytes of records and a check value, the file ends after " +
         std::to_string(std::min(there, recordsSize_)) + " of them");
  }

  // At least `size` bytes from pos_ in the buffer; false at the input's end.
  bool fill(std::size_t size) {
    if (end_ - pos_ >= size) return true;
    flushCrc();
    std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
    base_ += pos_;
    end_ -= pos_;
    pos_ = 0;
    crcFrom_ = 0;
    while (end_ < size && !ended_) {
      const std::size_t n =
          source_.read(reinterpret_cast<char*>(buffer_.get()) + end_, kBuffer - end_);
      ended_ = n == 0;
      end_ += n;
    }
    return end_ >= size;
  }

  void flushCrc() {
    crc_ = fit::crc16(crc_, buffer_.get() + crcFrom_, pos_ - crcFrom_);
    crcFrom_ = pos_;
  }

  // The next `size` bytes of the file's records, valid until the next call.
  const unsigned char* take(std::size_t size) {
    if (size > recordsLeft_)
      fail("damaged: a record runs past the end of the records its header gives");
    if (!fill(size)) cutShort();
    recordsLeft_ -= size;
    const unsigned char* bytes = buffer_.get() + pos_;
    pos_ += size;
    return bytes;
  }

  void skip(std::uint64_t size) {
    if (size > recordsLeft_)
      fail("damaged: a record runs past the end of the records its header gives");
    recordsLeft_ -= size;
    while (size > 0) {
      if (pos_ == end_ && !fill(1)) cutShort();
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - pos_));
      pos_ += n;
      size -= n;
    }
  }

  void readFile() {
    readHeader();
    definitions_ = {};
    timeKnown_ = false;
    while (recordsLeft_ > 0) {
      const std::uint8_t header = *take(1);
      if ((header & 0x80) != 0) {
        readData((header >> 5) & 0x03, header & 0x1F);
      } else if ((header & 0x40) != 0) {
        readDefinition(header & 0x0F, (header & 0x20) != 0);
      } else {
        readData(header & 0x0F, -1);
      }
    }
    if (!fill(2)) cutShort();
    flushCrc();
    const std::uint16_t stored = little16(buffer_.get() + pos_);
    pos_ += 2;
    crcFrom_ = pos_;
    if (crc_ != stored) fail("damaged: its check value (CRC) does not match its bytes");
  }

  void readHeader() {
    const bool first = file_ == 1;
    if (!fill(kShortHeader) || buffer_[pos_] < kShortHeader ||
        std::memcmp(buffer_.get() + pos_ + 8, ".FIT", 4) != 0) {
      fail(first ? "not a FIT file: no FIT file header at its start"
                 : "damaged: what follows the FIT file before it is no FIT file header");
    }
    const std::size_t size = buffer_[pos_];
    if (!fill(size)) fail("cut short in its file header");
    const unsigned char* header = buffer_.get() + pos_;
    if (size >= kLongHeader) {
      const std::uint16_t stored = little16(header + 12);
      // A header check value of 0 is one the writer did not compute.
      if (stored != 0 && fit::crc16(0, header, kShortHeader) != stored) {
        fail("damaged: its file header's check value (CRC) does not match");
      }
    }
    // A later major version may lay records out otherwise; its minor versions only add to them.
    if ((header[1] >> 4) > kProtocolMajor) {
      fail("written in FIT protocol " + std::to_string(header[1] >> 4) + "." +
           std::to_string(header[1] & 0x0F) + ", later than this reader knows (" +
           std::to_string(kProtocolMajor) + ".x)");
    }
    recordsSize_ = little32(header + 4);
    recordsLeft_ = recordsSize_;
    crc_ = 0;
    crcFrom_ = pos_;
    pos_ += size;
    recordsStart_ = base_ + pos_;
  }

  void readDefinition(std::size_t local, bool developerFields) {
    const unsigned char* fixed = take(5);
    if (fixed[1] > 1) fail("damaged: a definition gives an unknown byte order");
    Definition& d = definitions_[local];
    d.defined = true;
    d.bigEndian = fixed[1] == 1;
    d.message =
        d.bigEndian ? static_cast<std::uint16_t>((fixed[2] << 8) | fixed[3]) : little16(fixed + 2);
    d.spots = 0;
    const std::size_t count = fixed[4];
    const unsigned char* fields = take(3 * count);
    std::uint32_t offset = 0;
    unsigned taken = 0;  // a bit for each row of kFields, so that a field listed twice counts once
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* field = fields + 3 * i;
      for (std::size_t row = 0; row < fit::kFieldCount; ++row) {
        const fit::ProfileField& wanted = kFields[row];
        if (wanted.field == field[0] &&
            (wanted.message == fit::kAnyMessage || wanted.message == d.message) &&
            ((taken >> row) & 1U) == 0) {
          d.spot[d.spots++] = Spot{offset, field[1], field[2], static_cast<std::uint8_t>(row)};
          taken |= 1U << row;
        }
      }
      offset += field[1];
    }
    if (developerFields) {
      // Their descriptions live in other messages; only their sizes matter to pass them over.
      const std::size_t developerCount = *take(1);
      const unsigned char* developer = take(3 * developerCount);
      for (std::size_t i = 0; i < developerCount; ++i)
        offset += developer[3 * i + 1];
    }
    d.size = offset;
  }

  // `timeOffset` is a compressed timestamp header's 5 bits, or -1 for a normal header.
  void readData(std::size_t local, int timeOffset) {
    const Definition& d = definitions_[local];
    if (!d.defined) {
      fail("damaged: a data message of local type " + std::to_string(local) +
           " comes before its definition");
    }
    Values values;
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < d.spots; ++i) {
      const Spot& spot = d.spot[i];
      skip(spot.offset - at);
      const unsigned char* bytes = take(spot.size);
      at = spot.offset + spot.size;
      double value = 0;
      if (decode(bytes, spot.size, spot.baseType, d.bigEndian, value)) {
        values.set(kFields[spot.field].slot, value / kFields[spot.field].scale);
      }
    }
    skip(d.size - at);
    if (timeOffset >= 0) {
      // Counts on from the last full timestamp, its low 5 bits rolling over.
      if (timeKnown_) {
        const auto offset = static_cast<std::uint32_t>(timeOffset);
        std::uint32_t time = (lastTime_ & ~0x1FU) + offset;
        if (offset < (lastTime_ & 0x1FU)) time += 0x20;
        lastTime_ = time;
        values.set(Slot::Timestamp, time);
      }
    } else if (const auto time = values.whole(Slot::Timestamp)) {
      lastTime_ = *time;
      timeKnown_ = true;
    }
    if (d.message == fit::kSessionMessage) addSession(values);
  }

  void addSession(const Values& values) {
    const std::size_t number = given_.size() + pending_.size() + 1;
    Activity activity;
    const std::uint32_t sport = values.whole(Slot::Sport).value_or(0);
    activity.sport = fit::sportOf(sport);
    activity.sportName = fit::sportText(sport, values.whole(Slot::SubSport));
    auto total = [&](Slot slot) -> std::optional<double> {
      if (!values.has(slot) || values[slot] < 0) return std::nullopt;
      return values[slot];
    };
    activity.metres = total(Slot::Distance);
    activity.movingSeconds = total(Slot::Timer);
    activity.elapsedSeconds = total(Slot::Elapsed);
    const auto start = values.whole(Slot::StartTime);
    const auto end = values.whole(Slot::Timestamp);
    if (start && *start >= fit::kFirstAbsoluteTime) {
      activity.startUtc = fit::kEpoch + *start;
    } else if (end && activity.elapsedSeconds &&
               *end - *activity.elapsedSeconds >= fit::kFirstAbsoluteTime) {
      // Without a start time, the session's timestamp (its end) less its elapsed time.
      activity.startUtc =
          fit::kEpoch + *end - static_cast<std::int64_t>(std::llround(*activity.elapsedSeconds));
    } else {
      fail("session " + std::to_string(number) + " gives no start time");
    }
    activity.source = name_;
    pending_.push_back(std::move(activity));
  }

  TextSource& source_;
  const std::string& name_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t base_ = 0;  // the input's offset of the buffer's first byte
  bool ended_ = false;
  std::uint16_t crc_ = 0;
  std::size_t crcFrom_ = 0;  // the buffer's bytes before it are in crc_
  int file_ = 0;             // counted from 1
  std::uint64_t recordsStart_ = 0;
  std::uint64_t recordsSize_ = 0;
  std::uint64_t recordsLeft_ = 0;
  std::array<Definition, kLocalTypes> definitions_{};
  std::uint32_t lastTime_ = 0;
  bool timeKnown_ = false;
  std::vector<Activity> pending_;  // the current file's, until its check value is read
  std::vector<Activity> given_;
};

}  // namespace

bool looksLikeFit(std::string_view firstBytes) {
  return firstBytes.size() >= kFitHeadSize &&
         static_cast<unsigned char>(firstBytes[0]) >= kShortHeader &&
         firstBytes.substr(8, 4) == ".FIT";
}

std::vector<Activity> readFitActivities(TextSource& source, const std::string& name) {
  return FitStream(source, name).read();
}

std::vector<Activity> readFitActivities(std::string_view bytes, const std::string& name) {
  StringSource source(bytes);
  return readFitActivities(source, name);
}

std::vector<Activity> readFitFile(const std::string& path, const std::string& name) {
  ActivityInput input(path, name);
  return readFitActivities(input, name);
}

}  // namespace pk::pklog
