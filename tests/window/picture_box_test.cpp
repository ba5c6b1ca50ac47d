#include "runtime/window/picture_box.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <thread>

#include "runtime/window/control_services.h"
#include "runtime/window/program.h"
#include "window_testing.h"

using namespace kavoro;

namespace {

// The box's client area inside its one-pixel border is what the tests read; its 85 x 34 size is
// asserted in the stretching test, and points such as (42, 17) fall in its middle.
constexpr ControlForm kControls[] = {
    {.name = "picture", .kind = ControlKind::PictureBox, .left = 19, .top = 64, .width = 85, .height = 34,
     .text = ""},
};
const WindowForm kForm{.name = "pictures", .caption = "pictures", .outerWidth = 150, .outerHeight = 150,
                       .controls = kControls, .events = {}};
// The window and control names from the form, so WriteControlPicture reaches the same box that
// SetUp finds.
constexpr Control kPicture{"pictures", "picture"};

// Builds a one-frame picture; pixels are 0xAARRGGBB, row by row, and the frame's fields are width,
// height, pixels and delay in that order.
Picture MakePicture(int width, int height, std::vector<std::uint32_t> pixels, int delay = 0) {
  Picture picture;
  picture.format = PictureFormat::Png;
  picture.frames.push_back({width, height, std::move(pixels), delay});
  return picture;
}

// Encodes through Qt's PNG writer into memory; if the save fails, `encoded` stays empty and so do
// the returned bytes.
Bytes Png(const QImage& image) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(encoded.begin(), encoded.end());
}

// Returns empty bytes when the file cannot be opened, which the animation test turns into a failed
// assertion.
Bytes Corpus(const char* file) {
  QFile in(QString(KAVORO_CORPUS) + "/" + file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = in.readAll();
  return Bytes(data.begin(), data.end());
}

// Compares red, green and blue only, ignoring alpha; the tolerance absorbs rounding in alpha
// blending.
bool Near(QRgb a, QRgb b, int tolerance = 2) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class PictureBoxTest : public FormTest {
 protected:
  void SetUp() override {
    LoadStartWindow(kForm);
    box_ = dynamic_cast<PictureBox*>(FindControl("pictures", "picture"));
    ASSERT_NE(box_, nullptr);
    // The Button role's colour is the background the box paints where it has no picture or the
    // picture is transparent.
    background_ = box_->palette().color(QPalette::Button).rgb();
  }
  // Converted to RGB32 so that pixel() returns opaque values that compare equal to qRgb results.
  QImage Shown() { return box_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // The box shows its background inside a black one-pixel border.
  void ExpectEmpty() {
    const QImage shown = Shown();
    // Only the inside of the border is checked; ASSERT stops at the first differing pixel instead
    // of reporting thousands.
    for (int y = 1; y < shown.height() - 1; ++y) {
      for (int x = 1; x < shown.width() - 1; ++x) ASSERT_EQ(shown.pixel(x, y), background_) << x << "," << y;
    }
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), qRgb(0, 0, 0));
  }

  // Each write of bytes, made while a picture is shown, leaves the box
  // without one and shows it empty.
  template <std::size_t N>
  void ExpectEachEmptiesAShowingBox(const std::pair<const char*, Bytes> (&cases)[N]) {
    // A valid picture is written before each case, so a failure shows that bad bytes cleared a
    // shown picture rather than never setting one.
    const Bytes valid = Png(QImage(4, 4, QImage::Format_RGB32));
    for (const auto& [what, bytes] : cases) {
      SCOPED_TRACE(what);
      WriteControlPicture(kPicture, valid);
      EXPECT_TRUE(box_->HasPicture());
      WriteControlPicture(kPicture, bytes);
      EXPECT_FALSE(box_->HasPicture());
      ExpectEmpty();
    }
  }

  PictureBox* box_ = nullptr;
  QRgb background_ = 0;
};

TEST_F(PictureBoxTest, StretchesThePictureOverTheClientAreaInsideTheBorder) {
  // Red, green / blue, white.
  box_->SetPicture(ToScreenPicture(MakePicture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF})));
  const QImage shown = Shown();
  ASSERT_EQ(shown.size(), QSize(85, 34));
  // Corners and edge midpoints of the 85 x 34 grab; 42 and 17 are the middles of the width and
  // height.
  for (QPoint border : {QPoint(0, 0), QPoint(42, 0), QPoint(84, 33), QPoint(0, 17), QPoint(84, 17)}) {
    EXPECT_EQ(shown.pixel(border), qRgb(0, 0, 0)) << border.x() << "," << border.y();
  }
  // Pixels just inside the border keep the corner colours unblended.
  EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(83, 1), qRgb(0, 255, 0));
  EXPECT_EQ(shown.pixel(1, 32), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(83, 32), qRgb(255, 255, 255));
  // Smooth scaling blends the colours where they meet.
  const QRgb middle = shown.pixel(42, 8);
  EXPECT_GT(qRed(middle), 40);
  EXPECT_GT(qGreen(middle), 40);
}

TEST_F(PictureBoxTest, AlphaBlendsOverTheBackground) {
  const QColor bg(background_);
  // For the half-transparent case the expected colour is alpha 128 of red plus 127 of the
  // background; over a 240 grey background that gives red (255*128+240*127)/255 = 247 and green
  // and blue 240*127/255 = 119.
  struct Case {
    std::uint32_t pixel;
    QRgb expected;
  } cases[] = {
      {0x00FF0000, background_},
      {0xFF123456, qRgb(0x12, 0x34, 0x56)},
      {0x80FF0000, qRgb((255 * 128 + bg.red() * 127) / 255, bg.green() * 127 / 255, bg.blue() * 127 / 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixel);
    box_->SetPicture(ToScreenPicture(MakePicture(1, 1, {c.pixel})));
    // A one-pixel picture stretched over the whole client area, so (40, 17) shows its blended
    // colour.
    EXPECT_TRUE(Near(Shown().pixel(40, 17), c.expected));
  }
}

TEST_F(PictureBoxTest, AnAnimationShowsEachFrameInTurnAndStartsAgain) {
  Picture animation = MakePicture(1, 1, {0xFFFF0000}, 3);
  animation.frames.push_back({1, 1, {0xFF00FF00}, 3});
  animation.frames.push_back({1, 1, {0xFF0000FF}, 0});  // no delay of its own
  const auto screen = ToScreenPicture(animation);
  ASSERT_NE(screen, nullptr);
  // Delays in hundredths of a second become milliseconds times 10: 3 gives 30, and a zero delay
  // takes kDefaultFrameDelayHundredths instead.
  EXPECT_EQ(screen->delaysMs, (std::vector<int>{30, 30, kDefaultFrameDelayHundredths * 10}));

  box_->SetPicture(screen);
  std::vector<int> seen = {box_->CurrentFrame()};
  QElapsedTimer clock;
  clock.start();
  // Polls every millisecond for up to 5 s and records each change of frame; five entries prove
  // that the last frame wraps to the first.
  while (seen.size() < 5 && clock.elapsed() < 5000) {
    QTest::qWait(1);
    if (box_->CurrentFrame() != seen.back()) seen.push_back(box_->CurrentFrame());
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST_F(PictureBoxTest, FramesThatDoNotMatchTheirSizeAreRefused) {
  // Two by two needs 4 pixels but gets 1; a zero-size frame and a picture with no frames are
  // refused too.
  EXPECT_EQ(ToScreenPicture(MakePicture(2, 2, {0xFF000000})), nullptr);
  EXPECT_EQ(ToScreenPicture(MakePicture(0, 0, {})), nullptr);
  EXPECT_EQ(ToScreenPicture(Picture{}), nullptr);
}

TEST_F(PictureBoxTest, AWrittenPngIsStretchedAndShowsTheBackgroundWhereTransparent) {
  QImage png(60, 20, QImage::Format_ARGB32);
  png.fill(Qt::transparent);
  QPainter(&png).fillRect(0, 0, 30, 20, QColor(0, 0, 255));
  WriteControlPicture(kPicture, Png(png));
  const QImage shown = Shown();
  // The 60-wide PNG's left 30 columns are opaque blue and the rest transparent; stretched over 83
  // columns, x = 2 lands in the blue and x = 80 in the transparent half, while x = 84 is the
  // border.
  EXPECT_EQ(shown.pixel(2, 17), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(80, 17), background_);
  EXPECT_EQ(shown.pixel(84, 17), qRgb(0, 0, 0));
}

TEST_F(PictureBoxTest, BytesThatAreNoPictureLeaveTheBoxEmpty) {
  const Bytes valid = Png(QImage(4, 4, QImage::Format_RGB32));
  const std::string html = "<html><body>Not found</body></html>";
  // Not a picture, cut inside the 8-byte PNG signature, cut inside the header chunks, and empty.
  const std::pair<const char*, Bytes> cases[] = {
      {"an HTML page", Bytes(html.begin(), html.end())},
      {"7 bytes of a PNG", Bytes(valid.begin(), valid.begin() + 7)},
      {"a broken PNG", Bytes(valid.begin(), valid.begin() + 40)},
      {"no bytes", Bytes()},
  };
  ExpectEachEmptiesAShowingBox(cases);
}

// 1-bit PNGs: a few kilobytes whatever the size they claim.
Bytes BlankPng(int width, int height) {
  // A one-bit image keeps the encoded file small even at 8192 x 8192.
  QImage image(width, height, QImage::Format_Mono);
  image.fill(0);
  return Png(image);
}

TEST_F(PictureBoxTest, PicturesFarBeyondACaptchaLeaveTheBoxEmpty) {
  // A width or height of 4097 is refused on its own, even when the total pixel count is small.
  const std::pair<const char*, Bytes> cases[] = {
      {"8192 x 8192", BlankPng(8192, 8192)},
      {"4097 pixels wide", BlankPng(4097, 8)},
      {"4097 pixels high", BlankPng(8, 4097)},
  };
  ExpectEachEmptiesAShowingBox(cases);
}

TEST_F(PictureBoxTest, APictureAtTheLimitsIsShown) {
  // 4096 x 4096 sits exactly on the limits and must still be shown.
  WriteControlPicture(kPicture, BlankPng(4096, 4096));
  ASSERT_TRUE(box_->HasPicture());
  EXPECT_EQ(box_->CurrentPicture()->frames.at(0).size(), QSize(4096, 4096));
  EXPECT_EQ(Shown().pixel(42, 17), qRgb(0, 0, 0));
}

TEST_F(PictureBoxTest, TwoWritesShowOnlyTheSecond) {
  QImage red(8, 8, QImage::Format_RGB32), green(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  green.fill(Qt::green);
  WriteControlPicture(kPicture, Png(red));
  WriteControlPicture(kPicture, Png(green));
  const QImage shown = Shown();
  for (QPoint at : {QPoint(1, 1), QPoint(42, 17), QPoint(83, 32)}) EXPECT_EQ(shown.pixel(at), qRgb(0, 255, 0));
}

TEST_F(PictureBoxTest, ANewWriteStopsAPlayingAnimation) {
  const Bytes gif = Corpus("gif-test-suite/animated_loop.gif");
  ASSERT_FALSE(gif.empty());
  WriteControlPicture(kPicture, gif);
  // The corpus GIF has four frames; a one-frame PNG written after it must leave one frame and stop
  // the animation.
  EXPECT_EQ(box_->FrameCount(), 4);
  EXPECT_TRUE(box_->Animating());
  WriteControlPicture(kPicture, Png(QImage(4, 4, QImage::Format_RGB32)));
  EXPECT_EQ(box_->FrameCount(), 1);
  EXPECT_FALSE(box_->Animating());
}

TEST_F(PictureBoxTest, AWriteFromAnotherThreadIsShownByTheWindowThread) {
  QImage blue(8, 8, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  const Bytes png = Png(blue);
  // Three writes from another thread, the last one a picture, so the final state must be the
  // picture, not the empty middle write.
  std::thread writer([&] {
    WriteControlPicture(kPicture, png);
    WriteControlPicture(kPicture, Bytes());
    WriteControlPicture(kPicture, png);
  });
  writer.join();  // the window's thread is held meanwhile
  // The writes have not reached the box yet; QTRY_VERIFY runs the window thread's events until the
  // last write is applied.
  EXPECT_FALSE(box_->HasPicture());
  QTRY_VERIFY(box_->HasPicture());
  EXPECT_EQ(Shown().pixel(42, 17), qRgb(0, 0, 255));
}

}  // namespace
