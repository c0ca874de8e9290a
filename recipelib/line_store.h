// The store of the lines of the recipe in hand: one for the program, since a
// converter holds one recipe at a time. Each line takes the room of its own
// characters, so that a recipe takes memory in proportion to its size
// rather than to its number of lines.
#ifndef RECIPELIB_LINE_STORE_H_
#define RECIPELIB_LINE_STORE_H_

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "recipelib/byte_blocks.h"
#include "recipelib/line_filter.h"
#include "recipelib/short_text.h"

namespace recipelib {

// Pieces of StorePieceSize bytes, filled one after the other with lines as
// the reader keeps them, used again from the first for each recipe. A line
// lies within one piece, and the last BlockSize bytes of a piece are never
// given out, so that sixteen characters looked at from within a line stay
// within its piece. The pieces are kept from recipe to recipe.
inline constexpr std::size_t StorePieceSize = std::size_t{1} << 18;
struct LineStoreType {
  std::vector<std::unique_ptr<char[]>> Pieces;
  std::size_t Piece = 0;  // the piece in use
  // The room left in it, up to its last BlockSize bytes; none before the
  // first piece is made.
  PackedLines Room{nullptr, nullptr};
};
extern LineStoreType LineStore;

// A line of the recipe in hand where the store keeps it: the byte at Place
// holds its length and its characters follow. A line is edited in place
// and never made longer.
struct StoredLine {
  char* Place;

  static constexpr std::size_t Capacity = 100;
  std::size_t Length() const { return static_cast<unsigned char>(*Place); }
  bool Empty() const { return *Place == 0; }
  char* Data() const { return Place + 1; }
  std::string_view View() const { return {Place + 1, Length()}; }
  // The character at `position`; requires 1 <= position <= Length().
  char At(std::size_t position) const { return Place[position]; }
  // At most the line's length.
  void SetLength(std::size_t length) const { *Place = static_cast<char>(length); }
  void Clear() const { *Place = 0; }
  operator ShortText<Capacity>() const { return ShortText<Capacity>(View()); }
};

inline bool operator==(const StoredLine& line, std::string_view text) {
  return line.View() == text;
}

// Where a line stands before it is read: an empty line, its length byte 0.
extern char NoStoredLine[1];

// Sets the store's room to the whole of piece `piece`, made when it is the
// first piece past the last.
void UseStorePiece(std::size_t piece);

// The store used again from its start, for the next recipe: the lines kept
// so far are given up.
inline void StartLineStore() {
  if (LineStore.Pieces.empty()) return;
  if (LineStore.Piece != 0) {
    UseStorePiece(0);
    return;
  }
  LineStore.Room.At = LineStore.Pieces[0].get();
}

// The room left in the store, at least `room` bytes (at most StorePieceSize
// - BlockSize): the next piece when the one in use has less.
inline PackedLines& RoomInStore(std::size_t room) {
  PackedLines& left = LineStore.Room;
  if (static_cast<std::size_t>(left.End - left.At) < room) [[unlikely]] {
    UseStorePiece(LineStore.Pieces.empty() ? 0 : LineStore.Piece + 1);
  }
  return left;
}

// `size` bytes of the store, given out.
inline char* PlaceInStore(std::size_t size) {
  PackedLines& room = RoomInStore(size);
  char* const place = room.At;
  room.At += size;
  return place;
}

// Keeps `text` (at most 255 characters) in the store as a line as
// ReadPlainLines keeps it, its length byte first; returns its place.
char* KeepInStore(std::string_view text);

// The line at `place` read again as `text`: in its place when it is not
// longer, otherwise kept anew. Returns where it stands.
char* KeepInStoreAgain(char* place, std::string_view text);

}  // namespace recipelib

#endif  // RECIPELIB_LINE_STORE_H_
