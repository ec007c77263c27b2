// The KISS frame layer: framing, escapes, limits, end of file, and that the
// result does not depend on how the stream is cut into blocks.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "decoder/kiss_reader.h"

namespace tirvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The defaulted comparison covers the bytes and both flags, so a case fails also when the data is
// right but a frame is wrongly marked as cut off or truncated.
struct Collected {
  Bytes bytes;
  bool endOfFileMet;
  bool truncated;
  bool operator==(const Collected&) const = default;
};

// Feeds the stream in blocks of blockSize, the last one shorter if need be, and gathers the frames
// in order. A blockSize of 0 would never end, as the offset would not advance.
std::vector<Collected> Deframe(const Bytes& stream, std::size_t blockSize) {
  std::vector<Collected> frames;
  KissReceiver receiver;
  const auto onFrame = [&](const KissFrame& f) {
    // The bytes are copied into a vector of their own, because the receiver is gone once the
    // function returns.
    frames.push_back({Bytes(f.bytes.begin(), f.bytes.end()), f.endOfFileMet, f.truncated});
    return true;
  };
  for (std::size_t at = 0; at < stream.size(); at += blockSize)
    receiver.feed(std::span(stream).subspan(at, std::min(blockSize, stream.size() - at)), onFrame);
  // Only finish can deliver a frame that is still open when the stream ends. Without it the
  // cut-off cases would give no frame and endOfFileMet would never be seen as true.
  receiver.finish(onFrame);
  return frames;
}

Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct FramingCase {
  std::string name;
  Bytes stream;
  std::vector<Collected> expected;
};

// The limit of 512 counts bytes after unescaping: 511 plain bytes and one escaped FEND fill the
// frame, and the second escaped FEND is dropped and marks it truncated. The short frame after it
// shows that neither the mark nor the old bytes carry over. A FESC before a FEND is dropped and
// the FEND still closes the frame, so the 0xDC that follows is plain data of the next one.
std::vector<FramingCase> FramingCases() {
  return {
      {"EmptyStream", {}, {}},
      {"NoFend", {0x00, 0x41, 0x42}, {}},
      {"OneFrame", {0xC0, 0x00, 0x41, 0xC0}, {{{0x00, 0x41}, false, false}}},
      {"EachFrameOwnFendPair",
       {0xC0, 0x00, 0x41, 0xC0, 0xC0, 0x00, 0x42, 0xC0},
       {{{0x00, 0x41}, false, false}, {{0x00, 0x42}, false, false}}},
      {"FramesSharingFends",
       {0xC0, 0x00, 0x41, 0xC0, 0x00, 0x42, 0xC0, 0x00, 0x43, 0xC0},
       {{{0x00, 0x41}, false, false},
        {{0x00, 0x42}, false, false},
        {{0x00, 0x43}, false, false}}},
      {"BytesBeforeFirstFendDiscarded", {0x11, 0x22, 0xC0, 0x00, 0x41, 0xC0},
       {{{0x00, 0x41}, false, false}}},
      {"StrayBytesBetweenFramesFormTheirOwnFrame",
       {0xC0, 0x00, 0x41, 0xC0, 0x77, 0xC0, 0xC0, 0x00, 0x42, 0xC0},
       {{{0x00, 0x41}, false, false}, {{0x77}, false, false}, {{0x00, 0x42}, false, false}}},
      {"TwoFendsMakeNoFrame", {0xC0, 0xC0, 0xC0, 0xC0}, {}},
      {"EscapedFendAndFesc", {0xC0, 0x00, 0xDB, 0xDC, 0xDB, 0xDD, 0xC0},
       {{{0x00, 0xC0, 0xDB}, false, false}}},
      {"BareTfendAndTfescAreData", {0xC0, 0x00, 0xDC, 0xDD, 0xC0},
       {{{0x00, 0xDC, 0xDD}, false, false}}},
      {"FescBeforeOtherByteIsDropped", {0xC0, 0x00, 0xDB, 0x41, 0x42, 0xC0},
       {{{0x00, 0x41, 0x42}, false, false}}},
      {"FescBeforeFendIsDroppedAndFendCloses", {0xC0, 0x00, 0x41, 0xDB, 0xC0, 0xDC, 0xC0},
       {{{0x00, 0x41}, false, false}, {{0xDC}, false, false}}},
      {"FescAtEndOfStream", {0xC0, 0x00, 0x41, 0xDB}, {{{0x00, 0x41}, true, false}}},
      {"FrameCutOffByEndOfStream", {0xC0, 0x00, 0x41, 0x42}, {{{0x00, 0x41, 0x42}, true, false}}},
      {"ClosingFendAsLastByteIsComplete", {0xC0, 0x00, 0x41, 0xC0},
       {{{0x00, 0x41}, false, false}}},
      {"LongFrameKeepsFirst512Bytes", Cat({{0xC0}, Repeat(0x55, 512), Repeat(0x66, 88), {0xC0}}),
       {{Repeat(0x55, 512), false, true}}},
      {"FrameOfExactly512BytesIsWhole", Cat({{0xC0}, Repeat(0x55, 512), {0xC0}}),
       {{Repeat(0x55, 512), false, false}}},
      {"EscapesPastTheLimitAreDropped",
       Cat({{0xC0}, Repeat(0x55, 511), {0xDB, 0xDC, 0xDB, 0xDC}, {0xC0, 0xC0, 0x01, 0xC0}}),
       {{Cat({Repeat(0x55, 511), {0xC0}}), false, true}, {{0x01}, false, false}}},
  };
}

// Both tests below share this class, so a case added to the table is run as one block and also cut
// into small ones.
class KissFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(KissFraming, GivesExpectedFrames) {
  // A mebibyte is larger than any stream in the table, so each one arrives in a single feed.
  EXPECT_EQ(Deframe(GetParam().stream, 1 << 20), GetParam().expected);
}

TEST_P(KissFraming, BlockBoundariesDoNotMatter) {
  // Size 1 parts each FESC from the byte it escapes and each FEND from its frame, so the open
  // frame, a pending escape and the count towards the limit must all last from one feed to the
  // next.
  for (const std::size_t block : {1u, 2u, 3u, 7u, 64u})
    EXPECT_EQ(Deframe(GetParam().stream, block), GetParam().expected) << "block size " << block;
}

INSTANTIATE_TEST_SUITE_P(Cases, KissFraming, ::testing::ValuesIn(FramingCases()),
                         [](const auto& info) { return info.param.name; });

TEST(KissReceiver, StopsWhenTheCallbackSaysSo) {
  const Bytes stream{0xC0, 0x01, 0xC0, 0x02, 0xC0, 0x03, 0xC0};
  KissReceiver receiver;
  int seen = 0;
  // The callback accepts the first frame and refuses the second. feed then returns false, and the
  // third frame, though complete in the same block, is not delivered.
  EXPECT_FALSE(receiver.feed(stream, [&](const KissFrame&) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
}

TEST(KissReceiver, FramesKnowWhereTheyEndWhateverTheBlocks) {
  // 'j' 'k' FEND a b FEND FEND c FESC TFEND d FEND e (cut off): "ab" ends
  // just past offset 5, "c FEND d" past 11, "e" at the stream's end, 13.
  const Bytes stream{'j', 'k', 0xC0, 'a', 'b', 0xC0, 0xC0, 'c', 0xDB, 0xDC, 'd', 0xC0, 'e'};
  for (std::size_t blockSize = 1; blockSize <= stream.size(); ++blockSize) {
    KissReceiver receiver;
    std::vector<std::uint64_t> ends;
    const auto onFrame = [&](const KissFrame& f) {
      // The end counts stream bytes, not frame bytes: FENDs, escapes and discarded bytes are
      // included. It also runs on across feeds instead of starting at 0 with each block.
      ends.push_back(f.end);
      return true;
    };
    for (std::size_t at = 0; at < stream.size(); at += blockSize)
      receiver.feed(std::span(stream).subspan(at, std::min(blockSize, stream.size() - at)), onFrame);
    receiver.finish(onFrame);
    EXPECT_EQ(ends, (std::vector<std::uint64_t>{6, 12, 13})) << "blocks of " << blockSize;
  }
  // A feed stopped by its callback moves on from where it stopped.
  KissReceiver receiver;
  std::vector<std::uint64_t> ends;
  const Bytes two{0xC0, 0x01, 0xC0, 0x02, 0xC0};
  // The first three bytes close frame 0x01 with the FEND at offset 2, so its end is 3. That FEND
  // also opens the next frame, so the second feed may start directly with 0x02, and its end is 5.
  receiver.feed(std::span(two).first(3), [&](const KissFrame& f) {
    ends.push_back(f.end);
    return false;
  });
  receiver.feed(std::span(two).subspan(3), [&](const KissFrame& f) {
    ends.push_back(f.end);
    return true;
  });
  EXPECT_EQ(ends, (std::vector<std::uint64_t>{3, 5}));
}

TEST(KissReceiver, ResetForgetsAnOpenFrameAndEscape) {
  KissReceiver receiver;
  std::vector<Bytes> frames;
  const auto onFrame = [&](const KissFrame& f) {
    frames.emplace_back(f.bytes.begin(), f.bytes.end());
    return true;
  };
  // This leaves a frame open right after a FESC. Without the reset, the 0xDC that follows would
  // complete the escape and give the frame 00 41 C0. After it, 0xDC is a stray byte before the
  // first FEND and is discarded.
  receiver.feed(Bytes{0xC0, 0x00, 0x41, 0xDB}, onFrame);
  receiver.reset();
  receiver.feed(Bytes{0xDC, 0xC0, 0x00, 0x42, 0xC0}, onFrame);
  EXPECT_EQ(frames, (std::vector<Bytes>{{0x00, 0x42}}));
}

}  // namespace
}  // namespace tirvane
