/*
 * Draws a decoded captcha frame as terminal text through chafa. DetectTerminal chooses a graphics
 * protocol and a colour depth from the terminal database and COLORTERM. ChooseCanvas fits the
 * picture into character cells, leaving kRowsKeptFree rows free. DrawPicture enlarges the pixels
 * by a whole factor, configures a chafa canvas and prints it with the detected terminal's
 * sequences. ChooseCanvas and DrawPicture derive the cell size the same way, from the reported
 * pixel size or a 10×20 default.
 */
#include "cli/terminal_picture.h"

#include <chafa.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace kavoro::cli {

namespace {

// Pixels the library samples per cell, across and down.
constexpr int kCellSamples = 8;

// Cells of a terminal that tells no pixels: twice as tall as wide.
constexpr int kDefaultCellWidth = 10;
constexpr int kDefaultCellHeight = 20;

// Lets TermInfo drop its reference with chafa_term_info_unref on every return path.
struct TermInfoUnref {
  void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
};
using TermInfo = std::unique_ptr<ChafaTermInfo, TermInfoUnref>;

TermInfo Detect(const char* const* environment) {
  // The library reads the entries and keeps none of them.
  return TermInfo(chafa_term_db_detect(chafa_term_db_get_default(), const_cast<gchar**>(environment)));
}

// Pixel sizes are used only when each cell gets at least one pixel each way. For example, 80×24
// cells over 800×480 pixels gives 10×20, while a terminal reporting 0 pixels falls back to the
// defaults.
void CellSize(const TerminalSize& terminal, int& width, int& height) {
  const bool told = terminal.columns > 0 && terminal.rows > 0 && terminal.widthPixels >= terminal.columns &&
                    terminal.heightPixels >= terminal.rows;
  width = told ? terminal.widthPixels / terminal.columns : kDefaultCellWidth;
  height = told ? terminal.heightPixels / terminal.rows : kDefaultCellHeight;
}

// The return after the switch covers values outside the enumeration with the plainest mode.
// PixelMode below does the same.
ChafaCanvasMode CanvasMode(ColourMode colours) {
  switch (colours) {
    case ColourMode::TrueColour: return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourMode::Indexed240: return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColourMode::Indexed16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case ColourMode::ForegroundBackground: return CHAFA_CANVAS_MODE_FGBG;
  }
  return CHAFA_CANVAS_MODE_FGBG;
}

ChafaPixelMode PixelMode(GraphicsMode graphics) {
  switch (graphics) {
    case GraphicsMode::Symbols: return CHAFA_PIXEL_MODE_SYMBOLS;
    case GraphicsMode::Sixels: return CHAFA_PIXEL_MODE_SIXELS;
    case GraphicsMode::Kitty: return CHAFA_PIXEL_MODE_KITTY;
    case GraphicsMode::Iterm2: return CHAFA_PIXEL_MODE_ITERM2;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

// The "=" must follow the name directly, so "COLORTERMX=..." does not match "COLORTERM". The
// result is empty when the variable is absent or the environment is null.
std::string_view Variable(const char* const* environment, std::string_view name) {
  for (; environment && *environment; ++environment) {
    const std::string_view entry = *environment;
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

// 0xAARRGGBB words to R, G, B, A bytes, each pixel repeated `factor` times
// across and down: the library smooths a picture it enlarges across the
// whole canvas, which blurs a small captcha's strokes into its background,
// while a picture it reduces keeps its colours.
std::vector<std::uint8_t> RgbaBytes(const PictureFrame& frame, int factor) {
  // For a 100×30 frame with factor 2, rows are 200 pixels wide, 60 rows deep, 48000 bytes in all.
  const std::size_t width = static_cast<std::size_t>(frame.width) * factor;
  std::vector<std::uint8_t> rgba(width * frame.height * factor * 4);
  std::size_t at = 0;
  for (int y = 0; y < frame.height; ++y) {
    const std::size_t rowStart = at;
    for (int x = 0; x < frame.width; ++x) {
      // Words are laid out row by row, width per row. Alpha sits in the top byte and is written
      // last.
      const std::uint32_t pixel = frame.pixels[static_cast<std::size_t>(y) * frame.width + x];
      for (int i = 0; i < factor; ++i) {
        rgba[at++] = static_cast<std::uint8_t>(pixel >> 16);
        rgba[at++] = static_cast<std::uint8_t>(pixel >> 8);
        rgba[at++] = static_cast<std::uint8_t>(pixel);
        rgba[at++] = static_cast<std::uint8_t>(pixel >> 24);
      }
    }
    // Each enlarged row is written once, then copied factor − 1 times straight below itself.
    for (int i = 1; i < factor; ++i) {
      std::memcpy(&rgba[at], &rgba[rowStart], width * 4);
      at += width * 4;
    }
  }
  return rgba;
}

}  // namespace

TerminalAbilities DetectTerminal(const char* const* environment) {
  const TermInfo info = Detect(environment);
  TerminalAbilities abilities;
  const ChafaTermInfo* term = info.get();
  // Kitty is preferred, then sixels, then iTerm2. A terminal with none of them keeps the default
  // graphics mode.
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    abilities.graphics = GraphicsMode::Kitty;
  } else if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    abilities.graphics = GraphicsMode::Sixels;
  } else if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
    abilities.graphics = GraphicsMode::Iterm2;
  }
  // The library grants direct colour to names ("xterm-256color") that many
  // terminals without it use too; a terminal that has it says so in
  // COLORTERM, and one that draws kitty's pictures always has it.
  const std::string_view colourTerm = Variable(environment, "COLORTERM");
  const bool saysDirect = colourTerm == "truecolor" || colourTerm == "24bit" || abilities.graphics == GraphicsMode::Kitty;
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_SET_COLOR_FG_DIRECT) && saysDirect) {
    abilities.colours = ColourMode::TrueColour;
  } else if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_SET_COLOR_FG_256) ||
             chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_SET_COLOR_FG_DIRECT)) {
    // A terminal with the direct-colour sequence but no direct colour in COLORTERM gets 240
    // indexed colours.
    abilities.colours = ColourMode::Indexed240;
  } else if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_SET_COLOR_FG_16)) {
    abilities.colours = ColourMode::Indexed16;
  }
  return abilities;
}

CanvasSize ChooseCanvas(int width, int height, const TerminalSize& terminal) {
  int cellWidth = 0;
  int cellHeight = 0;
  CellSize(terminal, cellWidth, cellHeight);
  // No more columns than the picture has pixels across. An unknown size of 0 becomes 1 column.
  gint columns = std::clamp(std::min(terminal.columns, width), 1, 4096);
  gint rows = std::clamp(terminal.rows - kRowsKeptFree, 1, 4096);
  // chafa_calc_canvas_geometry shrinks one side to keep the picture's aspect under the cell ratio.
  // With zoom set it may enlarge; with stretch unset it keeps the proportions.
  chafa_calc_canvas_geometry(std::max(width, 1), std::max(height, 1), &columns, &rows,
                             static_cast<gfloat>(cellWidth) / static_cast<gfloat>(cellHeight), TRUE, FALSE);
  return {std::max(columns, 1), std::max(rows, 1)};
}

std::string DrawPicture(const PictureFrame& frame, const TerminalAbilities& abilities, const TerminalSize& terminal,
                        const CanvasSize& canvas, const char* const* environment) {
  const int width = std::max(frame.width, 1);
  const int height = std::max(frame.height, 1);
  // Enough repetition that each cell gets kCellSamples pixels each way. On a 40×10 canvas a 100×30
  // frame gives (320+99)/100 = 4 and (80+29)/30 = 3, so the factor is 4 and the source is 400×120.
  const int factor = std::clamp(std::max((canvas.columns * kCellSamples + width - 1) / width,
                                         (canvas.rows * kCellSamples + height - 1) / height),
                                1, 16);
  const std::vector<std::uint8_t> rgba = RgbaBytes(frame, factor);
  int cellWidth = 0;
  int cellHeight = 0;
  CellSize(terminal, cellWidth, cellHeight);

  // Only block, border and space symbols are drawn. Each chafa object made here is released after
  // printing.
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                                                     CHAFA_SYMBOL_TAG_SPACE));
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_canvas_mode(config, CanvasMode(abilities.colours));
  chafa_canvas_config_set_pixel_mode(config, PixelMode(abilities.graphics));
  chafa_canvas_config_set_geometry(config, canvas.columns, canvas.rows);
  chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
  chafa_canvas_config_set_symbol_map(config, symbols);
  ChafaCanvas* drawn = chafa_canvas_new(config);
  // The row stride is the enlarged width times 4, the layout RgbaBytes builds.
  chafa_canvas_draw_all_pixels(drawn, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), frame.width * factor,
                               frame.height * factor, frame.width * factor * 4);
  const TermInfo info = Detect(environment);
  GString* printed = chafa_canvas_print(drawn, info.get());
  std::string text(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_canvas_unref(drawn);
  chafa_canvas_config_unref(config);
  chafa_symbol_map_unref(symbols);
  // The newline ends the picture so that the prompt starts on a line of its own.
  text += '\n';
  return text;
}

}  // namespace kavoro::cli
