// Tests of the key decoder: terminal bytes to KeyPress values, whole and split across reads.
#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace pk {

// Readable failures: "char 97" for a character, "ext 75" for an extended key.
static void PrintTo(const KeyPress& key, std::ostream* os) {
  if (key.extended()) {
    *os << "ext " << int{key.scan};
  } else {
    *os << "char " << int{key.character};
  }
}

namespace {

using namespace std::string_literals;
using Keys = std::vector<KeyPress>;

// Takes an int so that the tables can mix character literals with plain code page numbers such as
// 130.
KeyPress ch(int code) {
  return characterKey(static_cast<std::uint8_t>(code));
}
KeyPress ext(int code) {
  return extendedKey(static_cast<std::uint8_t>(code));
}
const KeyPress kEscKey = ch(27);
// What the decoder gives for input it recognises as one unit but has no key for, such as an
// unknown sequence or a character outside the code page. Such input still yields a key instead of
// vanishing, so the tests can account for it.
const KeyPress kUnknownKey = ext(scan::kUnknown);

Keys keysOf(const std::deque<KeyPress>& out) {
  return Keys(out.begin(), out.end());
}

// Feeds the chunks in order, then flushes as the caller does once input stays quiet.
Keys decodeChunks(const std::vector<std::string>& chunks, bool lineFeedIsEnter) {
  KeyDecoder decoder(lineFeedIsEnter);
  std::deque<KeyPress> out;
  for (const std::string& chunk : chunks)
    decoder.feed(chunk, out);
  // Runs once, after the last chunk, so chunks count as one burst however they are cut. It also
  // has to settle a partial UTF-8 character, as the case cut off after f0 9f 98 shows.
  decoder.flushEscape(out);
  // Checked for each input that passes through here: after a flush nothing may be left that could
  // colour the next key.
  EXPECT_EQ(decoder.heldBytes(), 0u);
  EXPECT_FALSE(decoder.pendingEscape());
  return keysOf(out);
}

// One input and the exact keys it must give, in order. The same entry serves for the whole input
// and for every way of splitting it, so the keys must not depend on where a read ends.
struct Case {
  const char* name;
  // A std::string and not a C string, because the nul case holds a zero byte; its literal needs
  // the s suffix to keep that byte.
  std::string bytes;
  Keys keys;
  // True plays a pipe or file: a line feed is Enter, CR LF is a single Enter, and ESC before
  // another character stays a key of its own instead of making Alt. False plays a terminal.
  bool lineFeedIsEnter = false;
};

// Mind the escapes when adding a case. A hex escape takes in every hex digit that follows, so a
// literal is split before a letter such as a, or ESC is written in octal, which ends after three
// digits: \0331 is ESC and then the character 1.
const std::vector<Case>& cases() {
  // In a modified key the second parameter is 1 plus the sum of Shift 1, Alt 2 and Ctrl 4. So ESC
  // [1;5D is Ctrl+Left, and ESC [21;3~ is F10 (21) with Alt (3), nine above kAltF1. Combinations
  // without a PC code of their own, such as 6 for Ctrl+Shift with Left, share the code
  // modifiedScan gives for that key.
  static const std::vector<Case> kCases = {
      // Plain bytes.
      {"printable", "aZ~ 0", {ch('a'), ch('Z'), ch('~'), ch(' '), ch('0')}},
      {"enter, tab, line feed in a terminal", "\r\t\n", {ch(13), ch(9), ch(10)}},
      {"backspace both ways", "\b\x7f", {ch(8), ch(8)}},
      {"ctrl letters", "\x01\x1a\x03", {ch(1), ch(26), ch(3)}},
      {"nul", "\0"s, {ext(scan::kCtrlAt)}},
      // Esc and what follows it.
      {"lone esc", "\x1b", {kEscKey}},
      {"two escs", "\x1b\x1b", {kEscKey, kEscKey}},
      {"esc then sequence", "\x1b\x1b[D", {kEscKey, ext(scan::kLeft)}},
      // Alt+key: ESC and the key in one burst (before the wait ends) are one extended key.
      {"alt letters, either case", "\033x\033Q\033m\033a", {ext(45), ext(16), ext(50), ext(30)}},
      {"alt digits", "\0331\0330\033-\033=", {ext(120), ext(129), ext(130), ext(131)}},
      {"alt punctuation", "\x1b;\x1b\\\x1b/\x1b]", {ext(39), ext(43), ext(53), ext(27)}},
      {"alt enter, tab, backspace", "\x1b\r\x1b\t\x1b\x7f", {ext(28), ext(165), ext(14)}},
      {"alt with no pc code", "\x1b \x1b!\x1b\n", {kUnknownKey, kUnknownKey, kUnknownKey}},
      {"alt utf-8 character", "\033\303\251a", {kUnknownKey, ch('a')}},
      {"alt broken utf-8", "\033\303a", {kUnknownKey, ch('a')}},
      {"alt stray byte", "\033\200a", {kUnknownKey, ch('a')}},
      {"text around alt", "ab\x1bxc", {ch('a'), ch('b'), ext(45), ch('c')}},
      // From a stream there is no Alt: Esc, then the byte as itself.
      {"stream: esc then letter", "\x1bx", {kEscKey, ch('x')}, true},
      {"stream: esc then backspace", "\x1b\x7f", {kEscKey, ch(8)}, true},
      {"stream: esc then utf-8", "\x1b\xc3\xa9", {kEscKey, ch(130)}, true},
      {"stream: esc then enter", "\x1b\r", {kEscKey, ch(13)}, true},
      {"introducer alone", "\x1b[", {kEscKey, ch('[')}},
      {"ss3 introducer alone", "\x1bO", {kEscKey, ch('O')}},
      {"introducer broken off at once", "\x1b[\r", {kEscKey, ch('['), ch(13)}},
      // Cursor keys, both forms.
      {"csi cursor",
       "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
       {ext(scan::kUp), ext(scan::kDown), ext(scan::kRight), ext(scan::kLeft), ext(scan::kHome),
        ext(scan::kEnd)}},
      {"ss3 cursor",
       "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF",
       {ext(scan::kUp), ext(scan::kDown), ext(scan::kRight), ext(scan::kLeft), ext(scan::kHome),
        ext(scan::kEnd)}},
      {"ss3 f1-f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
      {"csi 1 to 8 tilde",
       "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
       {ext(scan::kHome), ext(scan::kInsert), ext(scan::kDelete), ext(scan::kEnd),
        ext(scan::kPageUp), ext(scan::kPageDown), ext(scan::kHome), ext(scan::kEnd)}},
      {"function keys tilde",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
       "\x1b[23~\x1b[24~",
       {ext(59), ext(60), ext(61), ext(62), ext(63), ext(64), ext(65), ext(66), ext(67),
        ext(scan::kF10), ext(scan::kF11), ext(scan::kF12)}},
      {"linux console f1 and f5", "\x1b[[A\x1b[[E", {ext(scan::kF1), ext(63)}},
      {"shift tab", "\x1b[Z", {ext(scan::kShiftTab)}},
      {"keypad application keys",
       "\x1bOM\x1bOp\x1bOy\x1bOk\x1bOn",
       {ch(13), ch('0'), ch('9'), ch('+'), ch('.')}},
      {"no modifier parameter is plain", "\x1b[1;1D\x1b[3;1~", {ext(scan::kLeft), ext(83)}},
      // Modified keys: the PC's own codes where it had them.
      {"ctrl cursor keys",
       "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~\x1b[1;5A\x1b[1;5B\x1b[2;5~"
       "\x1b[3;5~",
       {ext(scan::kCtrlLeft), ext(scan::kCtrlRight), ext(scan::kCtrlHome), ext(scan::kCtrlEnd),
        ext(scan::kCtrlPageUp), ext(scan::kCtrlPageDown), ext(scan::kCtrlUp), ext(scan::kCtrlDown),
        ext(scan::kCtrlInsert), ext(scan::kCtrlDelete)}},
      {"modified function keys",
       "\x1b[1;2P\x1b[15;5~\x1b[21;3~\x1b[23;2~\x1b[24;5~\x1b[24;3~",
       {ext(scan::kShiftF1), ext(scan::kCtrlF1 + 4), ext(scan::kAltF1 + 9), ext(scan::kShiftF11),
        ext(scan::kCtrlF12), ext(scan::kAltF12)}},
      {"other modifiers take the modified run",
       "\x1b[1;2D\x1b[1;3D\x1b[1;6D\x1b[1;9D\x1b[3;2~\x1b[1;7Q\x1b[24;6~",
       {ext(modifiedScan(ModifiedKey::kLeft)), ext(modifiedScan(ModifiedKey::kLeft)),
        ext(modifiedScan(ModifiedKey::kLeft)), ext(modifiedScan(ModifiedKey::kLeft)),
        ext(modifiedScan(ModifiedKey::kDelete)), ext(modifiedScan(ModifiedKey::kF2)),
        ext(modifiedScan(ModifiedKey::kF12))}},
      {"older modifier forms",
       "\x1bO5D\x1bO1;5C\x1b[5D\x1b[;5A\x1b[2A",
       {ext(scan::kCtrlLeft), ext(scan::kCtrlRight), ext(scan::kCtrlLeft), ext(scan::kCtrlUp),
        ext(modifiedScan(ModifiedKey::kUp))}},
      {"rxvt modifier forms",
       "\x1b[5^\x1b[2$\x1b[3@\x1b[a\x1bOd",
       {ext(scan::kCtrlPageUp), ext(modifiedScan(ModifiedKey::kInsert)),
        ext(modifiedScan(ModifiedKey::kDelete)), ext(modifiedScan(ModifiedKey::kUp)),
        ext(scan::kCtrlLeft)}},
      // Unknown sequences: one key each, consumed whole.
      {"unknown tilde numbers", "\x1b[99~\x1b[9~\x1b[~", {kUnknownKey, kUnknownKey, kUnknownKey}},
      {"unknown finals and forms",
       "\x1b[I\x1b[1;5E\x1b[2;5A\x1b[1;2;3D\x1b[?1;2c\x1b[1:5D\x1bOz\x1b[1;5Z",
       {kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey,
        kUnknownKey}},
      {"intermediate bytes then final",
       "\x1b[1 q\x1b[?2004;1$y!",
       {kUnknownKey, kUnknownKey, ch('!')}},
      {"sgr mouse report", "\x1b[<0;10;20M\x1b[<0;10;20mz", {kUnknownKey, kUnknownKey, ch('z')}},
      {"x10 mouse report with raw bytes",
       "\x1b[M\xff\x80\x1b"
       "a",
       {kUnknownKey, ch('a')}},
      {"linux form with an odd final", "\x1b[[zq", {kUnknownKey, ch('q')}},
      // Sequences that break off: the breaking byte is decoded afresh.
      {"broken by enter", "\x1b[1;5\r", {kUnknownKey, ch(13)}},
      {"broken by del", "\x1b[12\x7f", {kUnknownKey, ch(8)}},
      {"broken by a new sequence", "\x1b[1\x1b[D", {kUnknownKey, ext(scan::kLeft)}},
      {"broken by esc then flushed", "\x1bO5\x1b", {kUnknownKey, kEscKey}},
      {"broken by a parameter after an intermediate", "\x1b[ 1", {kUnknownKey, ch('1')}},
      {"broken by utf-8", "\x1b[1;\xc3\xa9", {kUnknownKey, ch(130)}},
      {"linux form broken off", "\x1b[[\x01", {kUnknownKey, ch(1)}},
      {"cut off by the end of input", "\x1b[1;5", {kUnknownKey}},
      // UTF-8.
      {"latin letters with a code page form",
       "\xc3\xa9\xc3\xbc\xc3\x87",
       {ch(130), ch(129), ch(128)}},
      {"no-break space and box drawing",
       "\xc2\xa0\xe2\x94\x80\xe2\x96\x88",
       {ch(255), ch(196), ch(219)}},
      {"characters without a code page form",
       "\xe2\x82\xac\xf0\x9f\x98\x80\xc2\x85",
       {kUnknownKey, kUnknownKey, kUnknownKey}},
      {"glyphs of control codes do not act as controls",
       "\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x98",
       {kUnknownKey, kUnknownKey, kUnknownKey}},
      {"utf-8 cut off by the end of input", "\xf0\x9f\x98", {kUnknownKey}},
      // Malformed UTF-8: every byte accounted for.
      {"stray continuation and bad leads",
       "\x80\xbf\xc0\xc1\xf5\xff",
       {kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey}},
      {"lead cut off by ascii",
       "\xc3"
       "a\xe2\x96x",
       {kUnknownKey, ch('a'), kUnknownKey, ch('x')}},
      {"lead cut off by a sequence", "\xc3\x1b[D", {kUnknownKey, ext(scan::kLeft)}},
      {"overlong forms",
       "\xc0\xaf\xe0\x80\xaf",
       {kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey}},
      {"surrogate and beyond the last code point",
       "\xed\xa0\x80\xf4\x90\x80\x80",
       {kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey, kUnknownKey}},
      {"latin-1 byte", "\xe9t", {kUnknownKey, ch('t')}},
      // Input from a pipe or file.
      {"pipe: line feed is enter", "a\nb", {ch('a'), ch(13), ch('b')}, true},
      {"pipe: cr lf is one enter", "a\r\nb", {ch('a'), ch(13), ch('b')}, true},
      {"pipe: runs of line ends", "\r\r\n\n\n\r", {ch(13), ch(13), ch(13), ch(13), ch(13)}, true},
      {"pipe: lf after a sequence", "\r\x1b[D\n", {ch(13), ext(scan::kLeft), ch(13)}, true},
      {"terminal: cr lf stays two keys", "\r\n", {ch(13), ch(10)}},
  };
  // For broken UTF-8 the rule is one unknown key for a well-formed beginning that is cut off, and
  // one for each byte that cannot belong to a character. So e2 96 followed by x gives one unknown
  // key and x, while the overlong e0 80 af gives three.
  return kCases;
}

TEST(KeyDecoderTest, DecodesEachCase) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeChunks({c.bytes}, c.lineFeedIsEnter), c.keys);
  }
}

// Feeds each case in two parts, cut at every place inside it, and then byte by byte. No flush
// comes between the parts, so even ESC in one read and x in the next must still be Alt+x.
TEST(KeyDecoderTest, SplitReadsDecodeAsOne) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // Both parts hold at least one byte; a case of a single byte has no split and is only run by
    // the last check.
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      SCOPED_TRACE("split at " + std::to_string(split));
      EXPECT_EQ(decodeChunks({c.bytes.substr(0, split), c.bytes.substr(split)}, c.lineFeedIsEnter),
                c.keys);
    }
    // Built by count and character, so that a zero byte makes a chunk of one byte and not an empty
    // one.
    std::vector<std::string> single;
    for (char b : c.bytes)
      single.emplace_back(1, b);
    EXPECT_EQ(decodeChunks(single, c.lineFeedIsEnter), c.keys) << "one byte per read";
  }
}

TEST(KeyDecoderTest, ReportsPendingEscapeUntilResolved) {
  KeyDecoder decoder;
  std::deque<KeyPress> out;
  decoder.flushEscape(out);  // nothing held: nothing to flush
  EXPECT_TRUE(out.empty());

  decoder.feed("\x1b", out);
  // At this point ESC could still be the Esc key, the first half of Alt with a key, or the start
  // of a sequence, so no key may come out yet.
  EXPECT_TRUE(decoder.pendingEscape());
  EXPECT_TRUE(out.empty());
  decoder.feed("[", out);
  EXPECT_TRUE(decoder.pendingEscape());
  decoder.feed("1;5", out);
  EXPECT_TRUE(decoder.pendingEscape());
  // ESC, [, 1, ; and 5 are all kept until the final byte decides which key they make.
  EXPECT_EQ(decoder.heldBytes(), 5u);
  decoder.feed("D", out);
  EXPECT_FALSE(decoder.pendingEscape());
  EXPECT_EQ(keysOf(out), Keys{ext(scan::kCtrlLeft)});

  // A partial UTF-8 character is held, but it is no reason to wait.
  out.clear();
  decoder.feed("\xe2\x94", out);
  EXPECT_FALSE(decoder.pendingEscape());
  EXPECT_EQ(decoder.heldBytes(), 2u);
  decoder.feed("\x80", out);
  // The third byte completes e2 94 80, the horizontal line U+2500, which is 196 in the code page.
  EXPECT_EQ(keysOf(out), Keys{ch(196)});
}

TEST(KeyDecoderTest, FlushAfterTheWaitEndsTheEscape) {
  // The caller's wait ran out after ESC: the bytes that come later are keys of their own.
  KeyDecoder decoder;
  std::deque<KeyPress> out;
  decoder.feed("ab\x1b", out);
  // Only the ESC is held; the characters before it must not wait with it.
  EXPECT_EQ(keysOf(out), (Keys{ch('a'), ch('b')}));
  decoder.flushEscape(out);
  EXPECT_FALSE(decoder.pendingEscape());
  decoder.feed("[D", out);
  // The output was not cleared, so a and b from the first feed are still in front. With the ESC
  // given out by the flush, [ and D no longer have a sequence to belong to.
  EXPECT_EQ(keysOf(out), (Keys{ch('a'), ch('b'), kEscKey, ch('['), ch('D')}));
  // Esc and a letter typed after the wait are two keys, not Alt and the letter.
  out.clear();
  decoder.feed("\x1b", out);
  decoder.flushEscape(out);
  decoder.feed("x", out);
  EXPECT_EQ(keysOf(out), (Keys{kEscKey, ch('x')}));
}

TEST(KeyDecoderTest, PipeModeSwallowsLineFeedAfterCarriageReturnAcrossFeeds) {
  KeyDecoder decoder(true);
  std::deque<KeyPress> out;
  decoder.feed("x\r", out);
  EXPECT_EQ(keysOf(out), (Keys{ch('x'), ch(13)}));  // Enter is not held back for the LF
  // The first line feed belongs to the carriage return of the previous feed and gives no key, so
  // the decoder has to remember that return between calls. The second follows y and is an Enter of
  // its own.
  decoder.feed("\ny\n", out);
  EXPECT_EQ(keysOf(out), (Keys{ch('x'), ch(13), ch('y'), ch(13)}));
}

TEST(KeyDecoderTest, SequenceLengthIsBounded) {
  const std::size_t max = KeyDecoder::kMaxSequenceBytes;
  // ESC [, digits, final: exactly the longest sequence is still one key.
  const std::string longest = "\x1b[" + std::string(max - 3, '1') + "~";
  // The two bytes ESC [, max - 3 digits and the final add up to exactly max. The a behind them
  // shows that decoding goes on normally afterwards.
  EXPECT_EQ(decodeChunks({longest + "a"}, false), (Keys{kUnknownKey, ch('a')}));
  // One byte more and the sequence ends before its final, which is then a character.
  const std::string tooLong = "\x1b[" + std::string(max - 2, '1') + "~";
  // Here the digits alone bring the sequence to max bytes, so it is given up as one unknown key
  // before the tilde arrives.
  EXPECT_EQ(decodeChunks({tooLong}, false), (Keys{kUnknownKey, ch('~')}));

  // A flood of parameter bytes: the held state never passes the bound, and the digits beyond
  // it come out as what they are.
  KeyDecoder decoder;
  std::deque<KeyPress> out;
  decoder.feed("\x1b[", out);
  std::size_t maxHeld = 0;
  for (int i = 0; i < 1000; ++i) {
    decoder.feed("1", out);
    maxHeld = std::max(maxHeld, decoder.heldBytes());
  }
  // Strictly below the bound, because the byte that reaches it makes the decoder give the sequence
  // up within the same feed.
  EXPECT_LT(maxHeld, max);
  // An assertion that ends the test, since front() and begin() + 1 below need at least one key.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front(), kUnknownKey);
  // The unknown key swallows ESC [ and the first max - 2 digits; each of the remaining digits is a
  // key of its own.
  EXPECT_EQ(out.size(), 1u + 1000u - (max - 2));
  EXPECT_TRUE(std::all_of(out.begin() + 1, out.end(), [](KeyPress k) { return k == ch('1'); }));
}

// Feeds random bytes in both modes and checks bounds rather than exact keys. The generator has a
// fixed seed and is used without a distribution, so a failing round comes back on every run.
TEST(KeyDecoderTest, GarbageKeepsStateBoundedAndRecovers) {
  std::mt19937 random(20240611);
  // Bytes weighted towards the ones that start or continue sequences.
  const std::string alphabet =
      "\x1b\x1b\x1b[[O;;0123456789~ABDM?<$^@ \r\n\x7f\xc3\xe2\xf0\x80\xbf\xff";
  for (bool lineFeedIsEnter : {false, true}) {
    KeyDecoder decoder(lineFeedIsEnter);
    std::deque<KeyPress> out;
    std::size_t fed = 0;
    std::size_t keys = 0;
    for (int round = 0; round < 20000; ++round) {
      // Between 1 and 12 bytes, so that sequences are cut at varying places and also arrive
      // several at a time.
      std::string chunk(1 + random() % 12, '\0');
      for (char& b : chunk) {
        // One byte in four can have any value; the others come from the alphabet, where repeated
        // entries such as ESC are drawn more often.
        b = random() % 4 == 0 ? static_cast<char>(random() % 256)
                              : alphabet[random() % alphabet.size()];
      }
      decoder.feed(chunk, out);
      fed += chunk.size();
      keys += out.size();
      out.clear();
      ASSERT_LT(decoder.heldBytes(), KeyDecoder::kMaxSequenceBytes);
      // Each key must use up at least one byte of its own, and held bytes have not made a key yet.
      // Fewer keys than bytes is normal, as the three bytes of ESC [D make one key, but more would
      // mean that input was decoded twice.
      ASSERT_LE(keys + decoder.heldBytes(), fed);
    }
    decoder.flushEscape(out);
    EXPECT_EQ(decoder.heldBytes(), 0u);
    EXPECT_FALSE(decoder.pendingEscape());
    // The flush may have given keys for whatever the last round left unfinished; they are dropped
    // so that only the known input below is compared.
    out.clear();
    // A character, a sequence and a two-byte UTF-8 letter: each kind of input must decode as if
    // the noise had not been there.
    decoder.feed("a\x1b[D\xc3\xa9", out);
    EXPECT_EQ(keysOf(out), (Keys{ch('a'), ext(scan::kLeft), ch(130)}));
  }
}

}  // namespace
}  // namespace pk
