/*
 * Switches the line store between its pieces and copies single lines into the room left.
 */
#include "recipelib/line_store.h"

#include <cstring>

namespace recipelib {

LineStoreType LineStore;
char NoStoredLine[1] = {0};

void UseStorePiece(std::size_t piece) {
  if (piece == LineStore.Pieces.size()) {
    // Growing the vector moves only the pointers, so places already given out stay valid.
    LineStore.Pieces.push_back(std::make_unique<char[]>(StorePieceSize));
  }
  LineStore.Piece = piece;
  char* const start = LineStore.Pieces[piece].get();
  LineStore.Room = {start, start + StorePieceSize - BlockSize};
}

char* KeepInStoreAgain(char* place, std::string_view text) {
  const StoredLine line{place};
  // A line cut from 10 to 4 characters is kept anew when 6 come.
  if (text.size() > line.Length()) return KeepInStore(text);
  std::memcpy(line.Data(), text.data(), text.size());
  line.SetLength(text.size());
  return place;
}

char* KeepInStore(std::string_view text) {
  char* const place = PlaceInStore(1 + text.size());
  // Length() reads this byte back as unsigned, so 200 survives.
  place[0] = static_cast<char>(text.size());
  std::memcpy(place + 1, text.data(), text.size());
  return place;
}

}  // namespace recipelib
