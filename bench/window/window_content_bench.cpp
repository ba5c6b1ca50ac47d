// What long texts and large pictures cost the window: the time to show a
// 1 MB address in a multi-line box like the address box, the time to show a
// 30 MB page in a message box, and the peak memory of writing a 4096 x 4096
// picture into a picture box, beside the size of its RGBA pixels.
//
//   QT_QPA_PLATFORM=offscreen window_content_bench

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/window/controls.h"
#include "runtime/window/picture_box.h"
#include "runtime/window/program.h"
#include "runtime/window/qt/message_box_dialog.h"
#include "runtime/window/qt/qt_backend.h"
#include "tests/picture/picture_writers.h"

using namespace kavoro;

namespace {

constexpr ControlForm kControls[] = {
    {.name = "address", .kind = ControlKind::EditBox, .left = 5, .top = 10, .width = 224, .height = 112, .text = "",
     .tabStop = true, .multiLine = true},
    {.name = "picture", .kind = ControlKind::PictureBox, .left = 5, .top = 130, .width = 85, .height = 34,
     .text = ""},
};
const WindowForm kForm{.name = "bench", .caption = "bench", .outerWidth = 240, .outerHeight = 180,
                       .controls = kControls, .events = {}};

// The form's handles, taken once it is loaded in main.
EditBox addressBox;
PictureBox pictureBox;
Program* program = nullptr;

QWidget* FormWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "bench") return widget;
  }
  return nullptr;
}

std::int64_t StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stoll(line.substr(line.find(':') + 1));
  }
  return -1;
}

// The peak resident memory while the picture is decoded and shown, above
// what the process held before; reported beside the pixels' RGBA size.
// Registered first, so that it runs before the long texts come and go.
void DecodeIntoBox(benchmark::State& state) {
  constexpr int kSide = 4096;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kSide) * kSide);
  // Opaque noise, which compresses as little as a photograph.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  }
  const ByteVector encoded = MakePng(kSide, kSide, pixels);
  pixels = {};
  pixels.shrink_to_fit();
  const Bytes png(encoded.begin(), encoded.end());
  const double rgbaKb = 4.0 * kSide * kSide / 1024;
  double worstKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pictureBox.SetPicture(std::nullopt);
    // Memory freed before but kept by the allocator would hide the peak.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const std::int64_t before = StatusKb("VmRSS:");
    state.ResumeTiming();
    pictureBox.SetPicture(DecodeForPictureBox(png));
    FormWindow()->repaint();
    state.PauseTiming();
    worstKb = std::max(worstKb, static_cast<double>(StatusKb("VmHWM:") - before));
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = worstKb / 1024;
  state.counters["peak_per_rgba"] = worstKb / rgbaKb;
}
BENCHMARK(DecodeIntoBox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

std::string LongAddress(std::size_t size) {
  std::string address = "http://127.0.0.1/";
  while (address.size() < size) address += "d/" + std::to_string(address.size()) + "?a=%E4";
  return address;
}

// Lines of markup in GBK, and a megabyte on one line at the end.
std::string LongPage(std::size_t size) {
  std::string page;
  const std::string line = "<p>\xB5\xDA" "0123456789 abcdefghij klmnopqrstuvwxyz</p>\r\n";
  while (page.size() + line.size() < size - (1 << 20)) page += line;
  page += std::string(1 << 20, 'x');
  return page;
}

void ShowAddress(benchmark::State& state) {
  const std::string address = LongAddress(1 << 20);
  QWidget* window = FormWindow();
  for (auto _ : state) {
    addressBox.SetText(address);
    window->repaint();
    state.PauseTiming();
    addressBox.SetText("");
    window->repaint();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * address.size()));
}
BENCHMARK(ShowAddress)->Unit(benchmark::kMillisecond)->UseRealTime();

// Paints the box as soon as it is shown, stops the clock and closes it.
void CloseWhenShown(benchmark::State& state) {
  QTimer::singleShot(0, [&state] {
    auto* box = qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget());
    if (!box) return CloseWhenShown(state);
    box->repaint();
    state.PauseTiming();
    box->Buttons().first()->click();
  });
}

// From the call until the box has painted itself.
void ShowPage(benchmark::State& state) {
  const Text page(LongPage(30 << 20));
  for (auto _ : state) {
    CloseWhenShown(state);
    program->ShowMessageBox(page);
    state.ResumeTiming();
  }
}
BENCHMARK(ShowPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const auto backend = MakeQtBackend();
  Program shown(*backend);
  auto form = shown.Load(kForm);
  if (!form) return 1;
  ControlBinder bind(**form);
  addressBox = bind.Take<EditBox>("address");
  pictureBox = bind.Take<PictureBox>("picture");
  program = &shown;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
