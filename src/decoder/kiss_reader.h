// KISS frame layer: cuts a byte stream into frames at FEND and undoes the
// escapes.
//
// The receiver is an explicit state machine that is fed blocks of any size,
// so a log is read in large blocks while the framing rules stay exactly
// those of byte-by-byte KISS:
//   - every FEND closes the frame being collected (and opens the next one);
//   - bytes before the first FEND of a stream are not part of any frame;
//   - two FENDs in a row make no frame;
//   - FESC TFEND is a data byte C0, FESC TFESC a data byte DB; FESC followed
//     by any other byte drops the FESC and keeps that byte; an escape never
//     reaches past the end of its frame;
//   - a frame keeps its first kMaxFrameBytes bytes, the rest is dropped;
//   - a frame still open when the stream ends is handed over with
//     endOfFileMet set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tirvane {

inline constexpr std::uint8_t FEND = 0xC0;
inline constexpr std::uint8_t FESC = 0xDB;
inline constexpr std::uint8_t TFEND = 0xDC;
inline constexpr std::uint8_t TFESC = 0xDD;

// One collected frame: its own bytes, KISS type byte first, de-escaped and
// without the closing FEND. The span is valid only during the callback.
struct KissFrame {
  std::span<const std::uint8_t> bytes;
  bool endOfFileMet = false;  // the stream ended before the closing FEND
  bool truncated = false;     // the frame was longer than kMaxFrameBytes
  // Where the frame ends in its stream: the offset just past its closing
  // FEND (the stream's length when the end of the file met it). A frame's
  // place in a log, for those who keep where a frame came from.
  std::uint64_t end = 0;
};

// First FEND or FESC in [p, end), or end. Sixteen bytes at a time where the
// processor allows: logs are mostly frame bytes with neither.
inline const std::uint8_t* FindFendOrFesc(const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
  const __m128i fend = _mm_set1_epi8(static_cast<char>(FEND));
  const __m128i fesc = _mm_set1_epi8(static_cast<char>(FESC));
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, fend), _mm_cmpeq_epi8(chunk, fesc)));
    if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; p < end; ++p)
    if (*p == FEND || *p == FESC) return p;
  return end;
}

class KissReceiver {
 public:
  static constexpr std::size_t kMaxFrameBytes = 512;

  // What the receiver passed over, since it was made or counters were
  // last cleared (a decode report asks why a log gave fewer frames).
  struct Counters {
    std::uint64_t bytesOutsideFrames = 0;  // before the first FEND of a stream
    std::uint64_t badEscapes = 0;          // FESC followed by neither TFEND nor TFESC
    std::uint64_t truncatedFrames = 0;     // longer than kMaxFrameBytes, cut
  };
  const Counters& counters() const { return counters_; }
  void clearCounters() { counters_ = {}; }

  // Back to the start of a stream: no frame open, nothing pending.
  void reset() {
    state_ = State::Hunting;
    length_ = 0;
    truncated_ = false;
    streamOffset_ = 0;
  }

  // Feeds the next block of the stream. onFrame(const KissFrame&) is called
  // for every frame closed inside the block and returns false to stop; feed
  // then returns false and the rest of the block is not looked at.
  template <typename OnFrame>
  bool feed(std::span<const std::uint8_t> block, OnFrame&& onFrame);

  // The stream has ended: a frame still open is handed over with
  // endOfFileMet set. Returns what onFrame returned (true if none).
  template <typename OnFrame>
  bool finish(OnFrame&& onFrame);

 private:
  enum class State { Hunting, InFrame, Escaped };

  void store(const std::uint8_t* p, std::size_t n) {
    const std::size_t room = kMaxFrameBytes - length_;
    if (n > room) {
      truncated_ = true;
      n = room;
    }
    std::memcpy(buffer_.data() + length_, p, n);
    length_ += n;
  }

  template <typename OnFrame>
  bool close(bool endOfFileMet, std::uint64_t end, OnFrame&& onFrame) {
    const std::size_t n = length_;
    const bool truncated = truncated_;
    length_ = 0;
    truncated_ = false;
    state_ = State::InFrame;
    if (n == 0) return true;  // FEND FEND: no frame
    if (truncated) ++counters_.truncatedFrames;
    return onFrame(KissFrame{std::span<const std::uint8_t>(buffer_.data(), n), endOfFileMet,
                             truncated, end});
  }

  State state_ = State::Hunting;
  std::size_t length_ = 0;
  bool truncated_ = false;
  std::uint64_t streamOffset_ = 0;  // bytes of the stream before the block being fed
  Counters counters_;
  std::array<std::uint8_t, kMaxFrameBytes> buffer_{};
};

template <typename OnFrame>
bool KissReceiver::feed(std::span<const std::uint8_t> block, OnFrame&& onFrame) {
  const std::uint8_t* p = block.data();
  const std::uint8_t* const end = p + block.size();
  const auto at = [&](const std::uint8_t* q) {
    return streamOffset_ + static_cast<std::uint64_t>(q - block.data());
  };
  // Whatever way feed ends, the stream's offset moves past what it looked at.
  struct Advance {
    std::uint64_t& offset;
    const std::uint8_t*& p;
    const std::uint8_t* start;
    ~Advance() { offset += static_cast<std::uint64_t>(p - start); }
  } advance{streamOffset_, p, block.data()};
  while (p < end) {
    switch (state_) {
      case State::Hunting: {
        const auto* fend = static_cast<const std::uint8_t*>(
            std::memchr(p, FEND, static_cast<std::size_t>(end - p)));
        if (!fend) {
          counters_.bytesOutsideFrames += static_cast<std::uint64_t>(end - p);
          p = end;
          return true;
        }
        counters_.bytesOutsideFrames += static_cast<std::uint64_t>(fend - p);
        state_ = State::InFrame;
        p = fend + 1;
        break;
      }
      case State::Escaped: {
        if (*p != TFEND && *p != TFESC) ++counters_.badEscapes;
        if (*p == FEND) {  // FESC FEND: the FESC is dropped, the FEND closes
          ++p;
          if (!close(false, at(p), onFrame)) return false;
          break;
        }
        const std::uint8_t b = *p == TFEND ? FEND : *p == TFESC ? FESC : *p;
        store(&b, 1);
        state_ = State::InFrame;
        ++p;
        break;
      }
      case State::InFrame: {
        const std::uint8_t* special = FindFendOrFesc(p, end);
        // A whole frame inside the block without escapes goes out as it
        // stands, without a copy.
        if (special != end && *special == FEND && length_ == 0 &&
            static_cast<std::size_t>(special - p) <= kMaxFrameBytes) {
          const std::span<const std::uint8_t> frame(p, static_cast<std::size_t>(special - p));
          p = special + 1;
          if (!frame.empty() && !onFrame(KissFrame{frame, false, false, at(p)})) return false;
          break;
        }
        store(p, static_cast<std::size_t>(special - p));
        p = special;
        if (p == end) break;
        ++p;
        if (*(p - 1) == FESC) {
          state_ = State::Escaped;
        } else if (!close(false, at(p), onFrame)) {
          return false;
        }
        break;
      }
    }
  }
  return true;
}

template <typename OnFrame>
bool KissReceiver::finish(OnFrame&& onFrame) {
  if (state_ == State::Hunting) return true;
  const bool go_on = close(true, streamOffset_, onFrame);
  reset();
  return go_on;
}

}  // namespace tirvane
