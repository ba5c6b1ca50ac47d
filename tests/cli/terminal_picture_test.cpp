// Our side of drawing in a terminal: what the environment makes of the
// terminal, the cells a picture takes, and the colours in the escape text.

#include "cli/terminal_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kavoro;

namespace kavoro::cli {
namespace {

struct Environment {
  std::vector<std::string> entries;
  std::vector<const char*> pointers;
  explicit Environment(std::vector<std::string> given) : entries(std::move(given)) {
    for (const std::string& entry : entries) pointers.push_back(entry.c_str());
    pointers.push_back(nullptr);
  }
  const char* const* Get() const { return pointers.data(); }
};

struct DetectCase {
  std::vector<std::string> environment;
  TerminalAbilities expected;
};

TEST(TerminalPicture, ModeFollowsTheEnvironment) {
  const DetectCase cases[] = {
      {{"TERM=xterm-256color", "COLORTERM=truecolor"}, {ColourMode::TrueColour, GraphicsMode::Symbols}},
      {{"TERM=xterm-256color", "COLORTERM=24bit"}, {ColourMode::TrueColour, GraphicsMode::Symbols}},
      // The name alone: many terminals without direct colour use it.
      {{"TERM=xterm-256color"}, {ColourMode::Indexed240, GraphicsMode::Symbols}},
      {{"TERM=xterm-256color", "COLORTERM=yes"}, {ColourMode::Indexed240, GraphicsMode::Symbols}},
      {{"TERM=linux"}, {ColourMode::Indexed16, GraphicsMode::Symbols}},
      {{"TERM=xterm-kitty"}, {ColourMode::TrueColour, GraphicsMode::Kitty}},
      {{"TERM=mlterm"}, {ColourMode::Indexed240, GraphicsMode::Sixels}},
  };
  for (const DetectCase& c : cases) {
    const Environment environment(c.environment);
    const TerminalAbilities found = DetectTerminal(environment.Get());
    EXPECT_EQ(found.colours, c.expected.colours) << c.environment[0];
    EXPECT_EQ(found.graphics, c.expected.graphics) << c.environment[0];
  }
}

struct CanvasCase {
  int width, height;
  TerminalSize terminal;
  CanvasSize expected;
};

TEST(TerminalPicture, CanvasFitsTheTerminal) {
  const CanvasCase cases[] = {
      // The stand-in's captcha on a usual terminal: the full width, half as
      // many rows as the picture's proportions in cells twice as tall.
      {85, 34, {80, 24, 0, 0}, {80, 16}},
      // A large terminal: no more than a cell per pixel across.
      {85, 34, {200, 60, 0, 0}, {85, 17}},
      // Few rows: the height bounds it, with the rows for the prompt kept.
      {85, 34, {80, 10, 0, 0}, {35, 7}},
      // Square cells told in pixels: as many rows as a picture's proportion.
      {40, 20, {80, 50, 800, 500}, {40, 20}},
      // A terminal smaller than the rows kept free still gets a cell.
      {85, 34, {80, 2, 0, 0}, {5, 1}},
  };
  for (const CanvasCase& c : cases) {
    const CanvasSize found = ChooseCanvas(c.width, c.height, c.terminal);
    EXPECT_EQ(found.columns, c.expected.columns) << c.terminal.columns << "x" << c.terminal.rows;
    EXPECT_EQ(found.rows, c.expected.rows) << c.terminal.columns << "x" << c.terminal.rows;
  }
}

struct ColourCase {
  ColourMode mode;
  std::vector<std::string> expected;  // each found in the escape text
};

TEST(TerminalPicture, TwoByTwoPictureColoursAreInTheEscapeText) {
  // Red, green over blue, white, on a canvas larger than the picture: the
  // colours come through unblurred.
  PictureFrame frame{2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}, 0};
  const ColourCase cases[] = {
      {ColourMode::TrueColour, {"255;0;0", "0;255;0", "0;0;255", "255;255;255"}},
      {ColourMode::Indexed240, {"5;196m", "5;46m", "5;21m", "5;231m"}},
  };
  const Environment environment({"TERM=xterm-256color", "COLORTERM=truecolor"});
  for (const ColourCase& c : cases) {
    const std::string text =
        DrawPicture(frame, {c.mode, GraphicsMode::Symbols}, {80, 24, 0, 0}, {8, 4}, environment.Get());
    for (const std::string& colour : c.expected) {
      EXPECT_NE(text.find(colour), std::string::npos) << colour << " in " << testing::PrintToString(text);
    }
    EXPECT_EQ(text.back(), '\n');
  }
}

TEST(TerminalPicture, TransparentPixelsDrawNoColour) {
  PictureFrame frame{2, 2, {0x00FF0000u, 0x00FF0000u, 0x00FF0000u, 0x00FF0000u}, 0};
  const Environment environment({"TERM=xterm-256color", "COLORTERM=truecolor"});
  const std::string text = DrawPicture(frame, {ColourMode::TrueColour, GraphicsMode::Symbols}, {80, 24, 0, 0}, {2, 1},
                                       environment.Get());
  EXPECT_EQ(text.find("255;0;0"), std::string::npos) << testing::PrintToString(text);
}

}  // namespace
}  // namespace kavoro::cli
