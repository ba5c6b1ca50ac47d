#pragma once
// Our side of drawing a picture in a terminal: which colours and which
// graphics the terminal speaks (from the environment, as the drawing
// library reads it), how many cells the picture takes for a terminal's
// size, and the escape text that draws it. Writes nothing itself.

#include <string>

#include "runtime/picture/picture.h"

namespace kavoro::cli {

enum class ColourMode { TrueColour, Indexed240, Indexed16, ForegroundBackground };
enum class GraphicsMode { Symbols, Sixels, Kitty, Iterm2 };

struct TerminalAbilities {
  ColourMode colours = ColourMode::ForegroundBackground;
  GraphicsMode graphics = GraphicsMode::Symbols;
  bool operator==(const TerminalAbilities&) const = default;
};

// A terminal's size in cells and, where it tells them, in pixels (0 when not).
struct TerminalSize {
  int columns = 80;
  int rows = 24;
  int widthPixels = 0;
  int heightPixels = 0;
};

// Rows the picture leaves free below it: the prompt and a message.
inline constexpr int kRowsKeptFree = 3;

struct CanvasSize {
  int columns = 0;
  int rows = 0;
  bool operator==(const CanvasSize&) const = default;
};

// What the terminal that `environment` (NAME=VALUE entries, null-ended)
// describes can show.
TerminalAbilities DetectTerminal(const char* const* environment);

// The cells a width x height picture takes: as large as the terminal allows
// with kRowsKeptFree rows free, keeping its proportions for the terminal's
// cells (1:2 when the terminal tells no pixels), never larger than one cell
// per pixel across. At least one cell.
CanvasSize ChooseCanvas(int width, int height, const TerminalSize& terminal);

// The escape text that draws `frame` on such a terminal at `canvas`, ended
// by a line break.
std::string DrawPicture(const PictureFrame& frame, const TerminalAbilities& abilities, const TerminalSize& terminal,
                        const CanvasSize& canvas, const char* const* environment);

}  // namespace kavoro::cli
