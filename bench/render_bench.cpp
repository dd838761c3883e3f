// The renderer's cost: bytes for the first frame, an unchanged frame and a
// highlight move, and the time to draw and render a full frame.
#include <benchmark/benchmark.h>

#include "console/frame_renderer.hpp"
#include "title/banner.hpp"

namespace loramenu {
namespace {

constexpr TerminalSize fits{80, 25};

TextScreen start_screen() {
  TextScreen s;
  s.reset_window();
  s.clear_window();
  draw_banner(s);
  s.set_colours(7, 4);
  // Rows 10 to 17 are the eight slots that move_highlight reaches as 10 + 0 to 10 + 7.
  for (int r = 10; r <= 17; ++r) write_at(s, r, 1, "                ");
  return s;
}

// Draws the new slot in the highlight's colours and the old one in the plain colours, then the
// slot after the new one, wrapping round: with to = 7, (7 + 1) % 8 is 0 and the third write goes
// to row 10.
void move_highlight(TextScreen& s, int from, int to) {
  s.set_colours(15, 4);
  write_at(s, 10 + to, 2, "Read the manual");
  s.set_colours(7, 4);
  write_at(s, 10 + from, 2, "Read the manual");
  write_at(s, 10 + (to + 1) % 8, 2, "Read the manual");
  s.set_colours(7, 0);
}

void BM_FirstFrame(benchmark::State& state) {
  const TextScreen s = start_screen();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new renderer in each iteration has no earlier frame to compare with, so each render is a
    // first one.
    FrameRenderer renderer;
    bytes = renderer.render(s, {}, fits).size();
    benchmark::DoNotOptimize(bytes);
  }
  // The size from the last iteration, not a sum.
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FirstFrame);

void BM_UnchangedFrame(benchmark::State& state) {
  const TextScreen s = start_screen();
  FrameRenderer renderer;
  // Rendered once before the timing, so that the loop measures only frames equal to the one
  // before.
  renderer.render(s, {}, fits);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = renderer.render(s, {}, fits).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UnchangedFrame);

void BM_ThreeRowsOfSixteenCells(benchmark::State& state) {
  TextScreen s = start_screen();
  FrameRenderer renderer;
  renderer.render(s, {}, fits);
  std::size_t bytes = 0;
  int slot = 0;
  for (auto _ : state) {
    move_highlight(s, slot, (slot + 1) % 8);
    // The slot just highlighted becomes the next move's from; otherwise old highlights would stay
    // on the screen.
    slot = (slot + 1) % 8;
    bytes = renderer.render(s, {}, fits).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ThreeRowsOfSixteenCells);

void BM_WriteAndRenderFullFrame(benchmark::State& state) {
  TextScreen s;
  s.reset_window();
  FrameRenderer renderer;
  const std::string line(80, 'x');
  int pass = 0;
  for (auto _ : state) {
    // The first colour number changes with every pass, so no frame repeats the colours of the one
    // before. Pass 17 gives 1 and 1; the pairs start over after 128 passes.
    s.set_colours(pass % 16, (pass / 16) % 8);
    for (int r = 1; r <= 25; ++r) write_at(s, r, 1, line, Ending::StayOnLine);
    benchmark::DoNotOptimize(renderer.render(s, {}, fits));
    ++pass;
  }
}
BENCHMARK(BM_WriteAndRenderFullFrame);

// A full frame of every character code, 8 rows of each, as UTF-8 (0) and
// as 7-bit output with the DEC line set (1): bytes and time.
void BM_EveryCodeFrame(benchmark::State& state) {
  TextScreen s;
  s.reset_window();
  s.place_cursor(1, 1);
  // On an 80 x 25 screen the 2,000 cells are 7 x 256 + 208, so codes 0 to 207 appear eight times
  // and the others seven.
  for (int i = 0; i < TextScreen::rows * TextScreen::cols; ++i)
    s.put_glyph(static_cast<std::uint8_t>(i % 256));
  const GlyphEncoding encoding = state.range(0) ? GlyphEncoding::SevenBit : GlyphEncoding::Utf8;
  std::size_t bytes = 0;
  for (auto _ : state) {
    FrameRenderer renderer;
    // Set before the render, since each iteration's renderer is new and would otherwise draw in
    // its default encoding.
    renderer.set_encoding(encoding);
    bytes = renderer.render(s, {}, fits).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EveryCodeFrame)->Arg(0)->Arg(1);

}  // namespace
}  // namespace loramenu
