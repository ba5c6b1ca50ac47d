// Decoding time of our BMP and GIF decoders beside stb_image on the same
// pictures: large ones made here and corpus files (stb_image reads no
// run-length BMP, so there are none). Reports megapixels per second and, at
// the end, how many times longer ours take (the target is at most 1.5).
//   build/bin/picture_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "runtime/picture/bmp_decoder.h"
#include "runtime/picture/gif_decoder.h"
#include "tests/picture/picture_writers.h"

using namespace kavoro;

namespace {

// The generated pictures are 2048 x 2048, so each decode covers 4,194,304 pixels.
constexpr int kSide = 2048;

// Smooth ramps with some noise: neither flat nor random.
std::uint8_t Pattern(int x, int y, int channel) {
  // The product and xor wrap in unsigned 32-bit arithmetic, and the shift keeps only the top four
  // bits, so the noise is 0 to 15.
  const unsigned noise = (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 28;
  // The sum is truncated to a byte, so the ramps wrap around; for example x = 16, y = 8, channel 2
  // gives (2 + 1) * 3 + noise = 9 + noise.
  return static_cast<std::uint8_t>((x / 8 + y / 8) * (channel + 1) + noise);
}

ByteVector LargeBmp(std::uint16_t bitCount) {
  // Rows are padded to a multiple of four bytes: 24 bits gives (2048 * 24 + 31) / 32 * 4 = 6144
  // bytes and 8 bits gives 2048.
  const std::size_t stride = (static_cast<std::size_t>(kSide) * bitCount + 31) / 32 * 4;
  BmpFields fields{.width = kSide, .height = kSide, .bitCount = bitCount};
  // kSide rows of stride bytes each; the padding bytes past the last pixel stay zero.
  fields.pixels.resize(stride * kSide);
  for (int y = 0; y < kSide; ++y) {
    std::uint8_t* row = fields.pixels.data() + y * stride;
    for (int x = 0; x < kSide; ++x) {
      if (bitCount == 8) {
        row[x] = Pattern(x, y, 0);
      } else {
        // Three bytes per pixel at 24 bits, each channel with its own ramp slope.
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = Pattern(x, y, c);
      }
    }
  }
  // An 8-bit picture needs a 256-entry palette, four bytes per entry with the fourth always 0.
  if (bitCount == 8) {
    for (int i = 0; i < 256; ++i) {
      fields.palette.insert(fields.palette.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                   static_cast<std::uint8_t>(i * 7), 0});
    }
  }
  return MakeBmp(fields);
}

ByteVector LargeGif(bool interlaced) {
  GifFields gif{.width = kSide, .height = kSide};
  // Each entry is packed into one integer: i in bits 16 to 23, 255 - i in bits 8 to 15 and the low
  // byte of i * 7 in bits 0 to 7.
  for (std::uint32_t i = 0; i < 256; ++i) gif.globalPalette.push_back(i << 16 | (255 - i) << 8 | (i * 7 & 0xFF));
  GifImageFields image{.width = kSide, .height = kSide, .interlaced = interlaced};
  image.indices.resize(static_cast<std::size_t>(kSide) * kSide);
  for (int y = 0; y < kSide; ++y) {
    // Masking with 0x3F keeps every index in 0 to 63, inside the 256-entry palette.
    for (int x = 0; x < kSide; ++x) image.indices[static_cast<std::size_t>(y) * kSide + x] = Pattern(x, y, 0) & 0x3F;
  }
  gif.images.push_back(std::move(image));
  return MakeGif(gif);
}

ByteVector ReadCorpusFile(const std::string& name) {
  std::ifstream in(std::string(KAVORO_CORPUS_DIR) + "/" + name, std::ios::binary);
  // If the file cannot be opened the stream is failed and the iterators yield an empty vector,
  // which RegisterAll treats as a picture to skip.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Real time per decode, by decoder and picture, for the ratios at the end.
std::map<std::string, std::map<std::string, double>>& Times() {
  // Shared by RatioReporter: ReportRuns fills it and Finalize reads it, keyed first by picture,
  // then by decoder.
  static std::map<std::string, std::map<std::string, double>> times;
  return times;
}

using Decoder = std::function<bool(const ByteVector&, int& width, int& height)>;

bool OursBmp(const ByteVector& bytes, int& width, int& height) {
  auto frame = DecodeBmp(ByteSpan(bytes), BmpSource::File);
  if (!frame) return false;
  width = frame->width;
  height = frame->height;
  // Keeps the decode's result observable so the work is not optimized away.
  benchmark::DoNotOptimize(frame->pixels.data());
  return true;
}

// The first frame only, as stb_image decodes it.
bool OursGif(const ByteVector& bytes, int& width, int& height) {
  auto picture = DecodeGif(ByteSpan(bytes), GifLimits{.frames = 1});
  if (!picture) return false;
  width = picture->frames[0].width;
  height = picture->frames[0].height;
  benchmark::DoNotOptimize(picture->frames[0].pixels.data());
  return true;
}

bool Stb(const ByteVector& bytes, int& width, int& height) {
  int components = 0;
  // Asking for 4 channels makes stb_image convert every picture to RGBA; components receives the
  // file's own channel count and is not used.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &components, 4);
  if (pixels == nullptr) return false;
  benchmark::DoNotOptimize(pixels);
  // Freed on every iteration so repeated decodes do not pile up memory.
  stbi_image_free(pixels);
  return true;
}

void Register(const std::string& decoderName, const std::string& pictureName, const ByteVector& bytes,
              const Decoder& decode) {
  // The lambda copies bytes and decode, so each benchmark keeps its own picture after
  // RegisterAll's arrays are gone; the name decoder/picture is what RatioReporter later splits.
  benchmark::RegisterBenchmark((decoderName + "/" + pictureName).c_str(), [=](benchmark::State& state) {
    int width = 0;
    int height = 0;
    for (auto _ : state) {
      // A failed decode marks the run as an error and leaves it without the MP/s counter;
      // RatioReporter then ignores that run.
      if (!decode(bytes, width, height)) {
        state.SkipWithError("not decoded");
        return;
      }
    }
    // With kIsIterationInvariantRate the per-decode megapixels are multiplied by the iterations
    // and divided by the time; for example 4.19 MP decoded in 20 ms reads as about 210 MP/s.
    state.counters["MP/s"] = benchmark::Counter(width * static_cast<double>(height) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
  })->Unit(benchmark::kMillisecond);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, the median stands for the picture.
    for (const Run& run : runs) {
      // Single repetitions and the median pass; the other aggregates are skipped, and a later run
      // for the same key overwrites an earlier one.
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) continue;
      const std::string name = run.run_name.str();
      // The split is at the first slash, so ours/image-rs/bmp/Core_8_Bit.bmp gives decoder ours
      // and picture image-rs/bmp/Core_8_Bit.bmp.
      const auto slash = name.find('/');
      // Both decoders are registered with millisecond units, so the ratio in Finalize has no unit.
      Times()[name.substr(slash + 1)][name.substr(0, slash)] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-44s %12s\n", "picture", "ours / stb");
    for (const auto& [picture, byDecoder] : Times()) {
      // A picture measured by one decoder only gets no row; 12 ms for ours against 8 ms for stb
      // prints 1.50, and rows come in name order.
      if (byDecoder.contains("ours") && byDecoder.contains("stb")) {
        std::printf("%-44s %12.2f\n", picture.c_str(), byDecoder.at("ours") / byDecoder.at("stb"));
      }
    }
  }
};

void RegisterAll() {
  // The generated pictures are built here, before any benchmark runs, so their cost never enters a
  // timing.
  const std::pair<std::string, ByteVector> bmps[] = {
      {"generated-2048x2048-24bit.bmp", LargeBmp(24)},
      {"generated-2048x2048-8bit.bmp", LargeBmp(8)},
      {"image-rs/bmp/V5_24_Bit.bmp", ReadCorpusFile("image-rs/bmp/V5_24_Bit.bmp")},
      {"image-rs/bmp/Core_8_Bit.bmp", ReadCorpusFile("image-rs/bmp/Core_8_Bit.bmp")},
      {"image-rs/bmp/Core_1_Bit.bmp", ReadCorpusFile("image-rs/bmp/Core_1_Bit.bmp")},
  };
  const std::pair<std::string, ByteVector> gifs[] = {
      {"generated-2048x2048.gif", LargeGif(false)},
      {"generated-2048x2048-interlaced.gif", LargeGif(true)},
      {"pillow/gif/test.colors.gif", ReadCorpusFile("pillow/gif/test.colors.gif")},
      {"image-rs/gif/anim/large-gif-anim-combine.gif", ReadCorpusFile("image-rs/gif/anim/large-gif-anim-combine.gif")},
      {"pillow/gif/hopper.gif", ReadCorpusFile("pillow/gif/hopper.gif")},
  };
  for (const auto& [name, bytes] : bmps) {
    // An absent or empty corpus file is skipped for both decoders together, so neither side is
    // registered for it.
    if (bytes.empty()) continue;
    Register("ours", name, bytes, OursBmp);
    Register("stb", name, bytes, Stb);
  }
  for (const auto& [name, bytes] : gifs) {
    if (bytes.empty()) continue;
    Register("ours", name, bytes, OursGif);
    Register("stb", name, bytes, Stb);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Parses and removes the benchmark flags from argv before the benchmarks are registered and run.
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  RatioReporter reporter;
  // The reporter prints the usual console output, then the ratio table from Finalize.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
