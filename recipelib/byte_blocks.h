// Sixteen characters of a text looked at as one block, for the scans that
// run over every line of a file: with SSE2, which every x86-64 processor
// has, one vector register; elsewhere two 64-bit words (byte_words.h).
// Each test gives a mask of 16 bits, bit i standing for character i of the
// block. Header only.
#ifndef RECIPELIB_BYTE_BLOCKS_H_
#define RECIPELIB_BYTE_BLOCKS_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define RECIPELIB_BYTE_BLOCKS_SSE2 1
#include <emmintrin.h>
#endif
#include "recipelib/byte_words.h"

namespace recipelib {

inline constexpr std::size_t BlockSize = 16;

#if defined(RECIPELIB_BYTE_BLOCKS_SSE2)

struct ByteBlock {
  __m128i Bytes;
};

// The sixteen characters from `chars` on, which must all be there.
inline ByteBlock LoadBlock(const char* chars) {
  return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(chars))};
}

// Stores the sixteen characters of `block` at `chars`.
inline void StoreBlock(char* chars, ByteBlock block) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chars), block.Bytes);
}

// The characters equal to `c`.
inline unsigned BytesEqualMask(ByteBlock block, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block.Bytes, _mm_set1_epi8(c))));
}

// The characters equal to `a`, `b` or `c`.
inline unsigned BytesEqualAnyMask(ByteBlock block, char a, char b, char c) {
  const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block.Bytes, _mm_set1_epi8(a)),
                                                _mm_cmpeq_epi8(block.Bytes, _mm_set1_epi8(b))),
                                   _mm_cmpeq_epi8(block.Bytes, _mm_set1_epi8(c)));
  return static_cast<unsigned>(_mm_movemask_epi8(any));
}

// The characters outside space to "~": below 32, 127, and 128 and above.
inline unsigned UnusualBytesMask(ByteBlock block) {
  // Compared as signed bytes, 128 and above lie below the space as well.
  const __m128i below_space = _mm_cmplt_epi8(block.Bytes, _mm_set1_epi8(' '));
  const __m128i delete_byte = _mm_cmpeq_epi8(block.Bytes, _mm_set1_epi8('\x7F'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(below_space, delete_byte)));
}

// The characters of code 128 and above.
inline unsigned HighBytesMask(ByteBlock block) {
  return static_cast<unsigned>(_mm_movemask_epi8(block.Bytes));
}

// The characters from space to "~", the other bits of UnusualBytesMask.
inline unsigned PlainBytesMask(ByteBlock block) {
  // One added, space to "~" are the signed bytes above the space: 127 turns
  // into -128, and 128 and above stay negative or become 0.
  const __m128i moved = _mm_add_epi8(block.Bytes, _mm_set1_epi8(1));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(moved, _mm_set1_epi8(' '))));
}

// The capital letters A to Z, as 0xFF bytes; compared as signed bytes, 128
// and above lie below "A".
inline __m128i CapitalBytes(ByteBlock block) {
  return _mm_and_si128(_mm_cmpgt_epi8(block.Bytes, _mm_set1_epi8('A' - 1)),
                       _mm_cmplt_epi8(block.Bytes, _mm_set1_epi8('Z' + 1)));
}

// The capital letters A to Z.
inline unsigned CapitalLettersMask(ByteBlock block) {
  return static_cast<unsigned>(_mm_movemask_epi8(CapitalBytes(block)));
}

// The block with its capital letters A to Z made small; every other
// character stays.
inline ByteBlock SmallLetters(ByteBlock block) {
  return {_mm_or_si128(block.Bytes, _mm_and_si128(CapitalBytes(block), _mm_set1_epi8(0x20)))};
}

#else

struct ByteBlock {
  std::uint64_t Low;
  std::uint64_t High;
};

inline ByteBlock LoadBlock(const char* chars) { return {LoadWord(chars), LoadWord(chars + 8)}; }

inline void StoreBlock(char* chars, ByteBlock block) {
  StoreWord(chars, block.Low);
  StoreWord(chars + 8, block.High);
}

// The high bits of the eight bytes of `word` gathered into eight bits.
constexpr unsigned GatherHighBits(std::uint64_t word) {
  return static_cast<unsigned>((((word & HighBits) >> 7) * 0x0102040810204080u) >> 56);
}

constexpr unsigned BlockMask(std::uint64_t low, std::uint64_t high) {
  return GatherHighBits(low) | (GatherHighBits(high) << 8);
}

inline unsigned BytesEqualMask(ByteBlock block, char c) {
  return BlockMask(BytesEqual(block.Low, c), BytesEqual(block.High, c));
}

inline unsigned BytesEqualAnyMask(ByteBlock block, char a, char b, char c) {
  const auto any = [&](std::uint64_t word) {
    return BytesEqual(word, a) | BytesEqual(word, b) | BytesEqual(word, c);
  };
  return BlockMask(any(block.Low), any(block.High));
}

// A byte below 128 lies below the space exactly when adding 0x60 to it
// leaves its high bit clear; no sum carries into the next byte.
constexpr std::uint64_t UnusualBytes(std::uint64_t word) {
  constexpr std::uint64_t Lows = ~HighBits;
  const std::uint64_t not_below_space = (word & Lows) + EveryByte('\x60');
  return ((word | ~not_below_space) & HighBits) | BytesEqual(word, '\x7F');
}

inline unsigned UnusualBytesMask(ByteBlock block) {
  return BlockMask(UnusualBytes(block.Low), UnusualBytes(block.High));
}

inline unsigned HighBytesMask(ByteBlock block) { return BlockMask(block.Low, block.High); }

inline unsigned PlainBytesMask(ByteBlock block) { return UnusualBytesMask(block) ^ 0xFFFFu; }

// A byte below 128 is "A" or above exactly when adding 0x3F to it sets its
// high bit, and above "Z" exactly when adding 0x25 does; no sum carries
// into the next byte.
constexpr std::uint64_t CapitalBytes(std::uint64_t word) {
  constexpr std::uint64_t Lows = ~HighBits;
  const std::uint64_t low = word & Lows;
  const std::uint64_t from_a = low + EveryByte(static_cast<char>(0x80 - 'A'));
  const std::uint64_t past_z = low + EveryByte(static_cast<char>(0x80 - 'Z' - 1));
  return from_a & ~past_z & ~word & HighBits;
}

inline unsigned CapitalLettersMask(ByteBlock block) {
  return BlockMask(CapitalBytes(block.Low), CapitalBytes(block.High));
}

inline ByteBlock SmallLetters(ByteBlock block) {
  return {block.Low | (CapitalBytes(block.Low) >> 2), block.High | (CapitalBytes(block.High) >> 2)};
}

#endif

// The last character `c` in [begin, end), or nullptr: sixteen characters at
// a time from the end, the rest one by one.
inline const char* FindLastByte(const char* begin, const char* end, char c) {
  while (static_cast<std::size_t>(end - begin) >= BlockSize) {
    const unsigned found = BytesEqualMask(LoadBlock(end - BlockSize), c);
    if (found != 0) return end - BlockSize + (std::bit_width(found) - 1);
    end -= BlockSize;
  }
  while (end > begin) {
    if (*--end == c) return end;
  }
  return nullptr;
}

// The number of characters `c` in [begin, end). With SSE2 sixteen at a
// time in byte-wide counters, which take at most 252 blocks before they are
// summed; elsewhere in blocks of 240 bytes whose count fits in one byte,
// which the compiler counts many bytes at a time.
inline std::size_t CountBytes(const char* begin, const char* end, char c) {
  std::size_t total = 0;
#if defined(RECIPELIB_BYTE_BLOCKS_SSE2)
  const __m128i wanted = _mm_set1_epi8(c);
  constexpr std::size_t Round = 4 * BlockSize;
  while (static_cast<std::size_t>(end - begin) >= Round) {
    const std::size_t rounds = std::min<std::size_t>(static_cast<std::size_t>(end - begin) / Round, 63);
    __m128i counts = _mm_setzero_si128();
    for (std::size_t k = 0; k < rounds; ++k, begin += Round) {
      // A byte equal to `c` compares as -1: taking it away counts it.
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(LoadBlock(begin).Bytes, wanted));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(LoadBlock(begin + 16).Bytes, wanted));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(LoadBlock(begin + 32).Bytes, wanted));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(LoadBlock(begin + 48).Bytes, wanted));
    }
    // Two sums of eight counters each, in the low 16 bits of each half.
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    total += static_cast<std::size_t>(_mm_extract_epi16(sums, 0)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#else
  constexpr std::size_t Block = 240;
  while (static_cast<std::size_t>(end - begin) >= Block) {
    unsigned char count = 0;
    for (std::size_t k = 0; k < Block; ++k) count = static_cast<unsigned char>(count + (begin[k] == c));
    total += count;
    begin += Block;
  }
#endif
  for (; begin < end; ++begin) total += *begin == c;
  return total;
}

// Copies the first `length` characters of `chars` to `out`, which lies
// apart from them, reading and writing no place outside the two. For the
// short texts of a line: whole blocks (or words), the last one ending where
// the text ends, rather than a library call, or a compiler's copy of a text
// of unknown length, which starts up slowly for a few dozen characters.
inline void CopyShortText(const char* chars, std::size_t length, char* out) {
  if (length >= BlockSize) {
    for (std::size_t at = 0; at + BlockSize < length; at += BlockSize) {
      StoreBlock(out + at, LoadBlock(chars + at));
    }
    StoreBlock(out + length - BlockSize, LoadBlock(chars + length - BlockSize));
  } else if (length >= 8) {
    const std::uint64_t first = LoadWord(chars);
    const std::uint64_t last = LoadWord(chars + length - 8);
    StoreWord(out, first);
    StoreWord(out + length - 8, last);
  } else if (length >= 4) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, chars, 4);
    std::memcpy(&last, chars + length - 4, 4);
    std::memcpy(out, &first, 4);
    std::memcpy(out + length - 4, &last, 4);
  } else if (length > 0) {
    out[0] = chars[0];
    out[length / 2] = chars[length / 2];
    out[length - 1] = chars[length - 1];
  }
}

// A text of fewer than 16 characters as a block, the places after it filled
// with `fill`.
inline ByteBlock LoadShortBlock(const char* chars, std::size_t length, char fill) {
  char padded[BlockSize];
  std::memset(padded, fill, sizeof padded);
  std::memcpy(padded, chars, length);
  return LoadBlock(padded);
}

// Copies the first `length` characters of `chars` to `out` when they are
// all space to "~" and returns true; otherwise returns false, and what
// `out` holds of them is a copy of the first ones. `out` may be `chars`.
// Sixteen characters at a time, the last sixteen overlapping the ones
// before; a text shorter than that eight at a time.
inline bool CopyPlainText(const char* chars, std::size_t length, char* out) {
  if (length < BlockSize) return CopyPlainWords(chars, length, out);
  std::size_t i = 0;
  for (; i + BlockSize <= length; i += BlockSize) {
    const ByteBlock block = LoadBlock(chars + i);
    if (UnusualBytesMask(block) != 0) return false;
    StoreBlock(out + i, block);
  }
  if (i == length) return true;
  const ByteBlock last = LoadBlock(chars + length - BlockSize);
  if (UnusualBytesMask(last) != 0) return false;
  StoreBlock(out + length - BlockSize, last);
  return true;
}

// True when the first `length` characters of `chars` are all space to "~",
// as CopyPlainText tells, without a copy: for a text that is only looked at.
inline bool IsPlainText(const char* chars, std::size_t length) {
  if (length < 8) {
    for (std::size_t i = 0; i < length; ++i) {
      if (static_cast<unsigned char>(chars[i] - ' ') > '~' - ' ') return false;
    }
    return true;
  }
  if (length < BlockSize) {
    return !HasUnusualByte(LoadWord(chars)) && !HasUnusualByte(LoadWord(chars + length - 8));
  }
  std::size_t i = 0;
  for (; i + BlockSize <= length; i += BlockSize) {
    if (UnusualBytesMask(LoadBlock(chars + i)) != 0) return false;
  }
  return i == length || UnusualBytesMask(LoadBlock(chars + length - BlockSize)) == 0;
}

}  // namespace recipelib

#endif  // RECIPELIB_BYTE_BLOCKS_H_
