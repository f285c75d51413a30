// Gzip unpacked as it is read: whole files and several members, every damage refused by name, the
// cap on what it unpacks to; and activity files opened, told gzip by content and looked at first.
#include "pklog/formats/gzip_source.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "log/system_calls.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/fit_reader.hpp"
#include "pklog/formats/gzip_input.hpp"
#include "tests/support/pieces_source.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::pklog {
namespace {

// Gzip made by zlib's deflate, the writer's side of the library under test.
std::string gzipped(std::string_view text) {
  z_stream z{};
  // Window bits 15 is deflate's largest window, and adding 16 asks zlib for a gzip header and
  // trailer instead of its own zlib wrapper.
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // Asked after deflateInit2 so that the bound counts the gzip wrapper too; with that much room a
  // single Z_FINISH call must end the stream, which the check below relies on.
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string unpacked(std::string_view packed, std::size_t limit = 1 << 20,
                     std::size_t piece = 1 << 16) {
  // The piece size sets how the packed bytes are split on their way in, apart from the 3000-byte
  // buffer on the way out.
  test::PiecesSource source(packed, piece);
  GzipSource gzip(source, "in.gz", limit);
  std::string out;
  char buffer[3000];
  while (const std::size_t n = gzip.read(buffer, sizeof buffer))
    out.append(buffer, n);
  return out;
}

// Returns the message of the PklogError that unpacking throws, or an empty string when nothing was
// refused, so a missing refusal fails the comparison with the expected text.
std::string refusal(std::string_view packed, std::size_t limit = 1 << 20) {
  try {
    unpacked(packed, limit);
  } catch (const PklogError& error) {
    return error.message;
  }
  return "";
}

// Starts "0,7919,5831," since 2 * 7919 % 10007 is 5831. The numbers repeat only after 10007 steps,
// about 49 KB on, which is beyond deflate's 32 KiB window, so the packed form stays long as well.
std::string longText() {
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += std::to_string(i * 7919 % 10007) + ",";
  return text;
}

TEST(GzipSource, UnpacksWholeFilesAndSeveralMembers) {
  const std::string text = longText();  // more than one buffer of input and of output
  EXPECT_TRUE(looksLikeGzip(gzipped(text)));
  EXPECT_FALSE(looksLikeGzip(text));
  // The first of gzip's two magic bytes alone is not enough.
  EXPECT_FALSE(looksLikeGzip("\x1f"));
  // Pieces of one byte split the header, the deflate data and the trailer at every possible place.
  for (const std::size_t piece : {1, 100, 1 << 16}) {
    EXPECT_EQ(unpacked(gzipped(text), 1 << 20, piece), text);
  }
  // The empty member in the middle gives no bytes, yet must not be taken for the end of the data.
  EXPECT_EQ(unpacked(gzipped("first ") + gzipped("") + gzipped("second")), "first second");
}

TEST(GzipSource, RefusesDamageByName) {
  const std::string packed = gzipped(longText());
  std::string inside = packed;
  // What zlib reports for a flipped byte in the deflate data depends on where it lands, so the
  // expected message for this case stops before the reason.
  inside[packed.size() / 2] ^= 0x55;
  std::string check = packed;
  // A member ends in four bytes of CRC-32 and four of length, so the sixth byte from the end is
  // the third of the CRC.
  check[packed.size() - 6] ^= 0x01;  // the CRC-32 of what it unpacks to
  // The cuts fall in the trailer's length field, inside the 10-byte header and before any byte at
  // all. Bytes after a whole member are read as the next member's header, so "trailing" fails
  // there.
  const std::pair<std::string, std::string> cases[] = {
      {inside, "in.gz: not whole gzip data: "},
      {check, "in.gz: not whole gzip data: incorrect data check"},
      {packed.substr(0, packed.size() - 3), "in.gz: the gzip data is cut short"},
      {packed.substr(0, 5), "in.gz: the gzip data is cut short"},
      {"", "in.gz: the gzip data is cut short"},
      {packed + "trailing", "in.gz: not whole gzip data: incorrect header check"},
  };
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(refusal(bytes).rfind(message, 0), 0u) << refusal(bytes);
  }
}

TEST(GzipSource, StopsAtItsCap) {
  const std::string text(3 << 20, 'a');  // 3 MiB that pack into a few KiB
  // Exactly the cap is allowed; one byte more is refused.
  EXPECT_EQ(unpacked(gzipped(text), 3 << 20).size(), text.size());
  EXPECT_EQ(refusal(gzipped(text + "a"), 3 << 20),
            "in.gz: unpacks to more than 3 MiB, more than any activity file holds");
}

std::string sampleRun() {
  std::ifstream in(
      std::filesystem::path(__FILE__).parent_path() / "samples/fit/garmin-fenix-5-walk.fit",
      std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ActivityInput, TellsGzipByContentAndShowsWhatItUnpacksTo) {
  const test::TempDir dir;
  const std::string fit = sampleRun();
  dir.writeFile("walk.fit", fit);
  dir.writeFile("walk.bin", gzipped(fit));  // named neither .gz nor .fit: its bytes tell
  EXPECT_FALSE(looksLikeFit(gzipped(fit)));
  for (const char* name : {"walk.fit", "walk.bin"}) {
    SCOPED_TRACE(name);
    ActivityInput input(dir.file(name), name);
    EXPECT_EQ(input.packed(), std::string(name) == "walk.bin");
    EXPECT_TRUE(looksLikeFit(input.head(kFitHeadSize)));
    // A second look gives the same bytes, and the reads below still start at the first one.
    EXPECT_EQ(input.head(kFitHeadSize), fit.substr(0, kFitHeadSize));  // looked at, then read whole
    std::string read;
    char buffer[1000];
    while (const std::size_t n = input.read(buffer, sizeof buffer))
      read.append(buffer, n);
    EXPECT_EQ(read, fit);
  }
  const std::vector<Activity> plain = readFitFile(dir.file("walk.fit"), "walk.fit");
  // The second argument is the name shown, not the path opened; it comes back as the activity's
  // source.
  const std::vector<Activity> packed = readFitFile(dir.file("walk.bin"), "walk.fit.gz");
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(packed.size(), 1u);
  EXPECT_EQ(packed[0].startUtc, plain[0].startUtc);
  EXPECT_EQ(packed[0].metres, plain[0].metres);
  EXPECT_EQ(packed[0].source, "walk.fit.gz");
  // Bytes another part opened (a directory walk's file) are told and unpacked the same.
  const std::string bytes = gzipped(fit);
  ActivityInput opened(std::make_unique<StringSource>(bytes), "walked.fit.gz");
  EXPECT_TRUE(opened.packed());
  ASSERT_TRUE(looksLikeFit(opened.head(kFitHeadSize)));
  const std::vector<Activity> walked = readFitActivities(opened, "walked.fit.gz");
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].startUtc, plain[0].startUtc);
}

// Opening and reading both sit in the try, so a refusal at either stage is returned.
std::string openRefusal(const std::string& path, std::size_t limit = kActivityFileLimit) {
  try {
    ActivityInput input(path, "in", limit);
    char buffer[4096];
    while (input.read(buffer, sizeof buffer) > 0) {
    }
  } catch (const PklogError& error) {
    return error.message;
  }
  return "";
}

TEST(ActivityInput, RefusesWhatIsNoFileToReadAndFilesOverItsLimit) {
  const test::TempDir dir;
  dir.writeFile("big", std::string(4096, 'x'));
  // Packed, this is far below the 4096-byte limit, so only the count of unpacked bytes can refuse
  // it.
  dir.writeFile("bomb", gzipped(std::string(8192, 'x')));
  EXPECT_EQ(openRefusal(dir.file("missing")), "in: No such file or directory");
  EXPECT_EQ(openRefusal(dir.path()), "in: is a directory");
  EXPECT_EQ(openRefusal(dir.file("big"), 4096), "");
  EXPECT_EQ(openRefusal(dir.file("big"), 4095).rfind("in: larger than ", 0), 0u);
  EXPECT_EQ(openRefusal(dir.file("bomb"), 4096),
            "in: unpacks to more than 4096 bytes, more than any activity file holds");
}

ssize_t failingRead(int, void*, size_t) {
  errno = EIO;
  return -1;
}

TEST(ActivityInput, ReadsThroughTheLogLayersCalls) {
  const test::TempDir dir;
  dir.writeFile("walk.fit", sampleRun());
  // Only read is replaced, so the file still opens as usual and the failure comes from reading it.
  SystemCalls calls = realSystemCalls();
  calls.read = failingRead;
  setSystemCalls(calls);
  const std::string message = openRefusal(dir.file("walk.fit"));
  // The calls are shared by the whole process, so the real ones go back before the check and
  // before any later test reads a file.
  setSystemCalls(realSystemCalls());
  EXPECT_EQ(message, "in: Input/output error");
}

}  // namespace
}  // namespace pk::pklog
