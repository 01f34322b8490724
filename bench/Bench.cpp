// Speed of the drawing core, the entry conversion and a Start in the real windows.
#include "ControlPanel.h"
#include "PixelRow.h"
#include "Graph3d_2005.h"
#include "Program.h"
#include "RenderCommand.h"
#include "Start.h"
#include "SurfaceGrid.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMeshSegments = 2 * 101 * 100;

// Segments like the default mesh's: a few pixels long, every direction.
void BM_DrawLine_MeshSized(benchmark::State &state)
{
    auto d = std::make_unique<TDrawing3D>();
    PrepareFreshView(*d);
    std::vector<std::pair<TScreenPoint, TScreenPoint>> segments;
    for (int i = 0; i < 1024; ++i) {
        const int x = 100 + (i * 37) % 400;
        const int y = 100 + (i * 53) % 300;
        segments.push_back({{x, y}, {x + (i % 7) - 3, y + (i / 7 % 7) - 3}});
    }
    std::size_t k = 0;
    for (auto _ : state) {
        const auto &s = segments[k++ & 1023];
        d->DrawLine(s.first, s.second, 200, 0, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawLine_MeshSized);

// Long segments across the raster, shallow and steep.
void BM_DrawLine_Long(benchmark::State &state)
{
    auto d = std::make_unique<TDrawing3D>();
    PrepareFreshView(*d);
    const TScreenPoint ends[][2] = {{{0, 10}, {599, 400}}, {{20, 499}, {300, 0}}, {{599, 250}, {0, 251}}, {{300, 0}, {300, 499}}};
    std::size_t k = 0;
    for (auto _ : state) {
        const auto &s = ends[k++ & 3];
        d->DrawLine(s[0], s[1], 0, 180, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawLine_Long);

// The whole default mesh without any window: clear, sample, project, draw.
// With newDomain every Start is over a domain the last one did not have, so
// every surface value is computed afresh; otherwise the last Start's are reused.
// With formula, the surface is that typed formula.
void CoreRun(benchmark::State &state, bool newDomain, const TFormula *formula = nullptr)
{
    auto d = std::make_unique<TDrawing3D>();
    TBounds b;
    PrepareFreshView(*d);
    ReadParameters(DefaultEntryTexts(), *d, b);
    const double edges[2] = {2.5, 2.4999999};
    int k = 0;
    for (auto _ : state) {
        if (newDomain)
            b.BoundY2 = edges[k++ & 1];
        DrawingRun(*d, b, {}, nullptr, formula);
        benchmark::DoNotOptimize(d->Bitmap.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kMeshSegments);
    state.counters["segments/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kMeshSegments,
                                                      benchmark::Counter::kIsRate);
}
void BM_CoreRun_Default(benchmark::State &state)
{
    CoreRun(state, false);
}
void BM_CoreRun_NewDomain(benchmark::State &state)
{
    CoreRun(state, true);
}
// The default Start with the picture window [-1e-9, 1e-9] on both axes: the
// first vertex's pixel is beyond 32 bits, and so is every other's. The run
// works out the grid's pixels, then fails with an invalid operation before
// drawing a segment.
void BM_CoreRun_Failing(benchmark::State &state)
{
    auto d = std::make_unique<TDrawing3D>();
    TBounds b;
    PrepareFreshView(*d);
    TEntryTexts texts = DefaultEntryTexts();
    for (int k : {6, 8}) { // EditX1, EditX2, EditY1, EditY2
        texts[k] = "-1e-9";
        texts[k + 1] = "1e-9";
    }
    ReadParameters(texts, *d, b);
    for (auto _ : state) {
        try {
            DrawingRun(*d, b);
            state.SkipWithError("the Start did not fail");
            return;
        } catch (const EMathError &) {
        }
        benchmark::DoNotOptimize(d->Bitmap.Bits());
    }
}
// A Start of a typed formula over a domain the last Start did not have, so
// that the formula is run for every sample: the formula by its index.
const char *const kBenchFormulas[] = {
    "x*y", "sin(x)*cos(y)", "sqrt(1-x^2-y^2)", "exp(-x^2)*tanh(3*y)",
    // three calls, the last at every sample a new argument
    "sin(x)*cos(y)*exp(-x^2-y^2)", "ln(x^2+y^2+1)",
    // an exact square root in every call
    "asin(x*y/25)",
    // 200 operations: (x+y*0.5-0.25)*... in a chain
    nullptr};
std::string LongFormula()
{
    std::string text = "x";
    for (int i = 0; i < 50; ++i)
        text += " + y*" + std::to_string(i % 7 + 1) + " - x/" + std::to_string(i % 5 + 2);
    return text;
}
void BM_CoreRun_Formula(benchmark::State &state)
{
    const auto index = static_cast<std::size_t>(state.range(0));
    const std::string text = kBenchFormulas[index] ? kBenchFormulas[index] : LongFormula();
    TFormulaRefusal refusal;
    const auto formula = TFormula::Read(text, refusal);
    if (!formula) {
        state.SkipWithError(refusal.Text().c_str());
        return;
    }
    CoreRun(state, true, &*formula);
    state.SetLabel(text.size() > 40 ? "200 operations" : text);
}
BENCHMARK(BM_CoreRun_Formula)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_CoreRun_Default)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoreRun_NewDomain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoreRun_Failing)->Unit(benchmark::kMicrosecond);

// A drawing after the default Start: its grid, surface values and pixels.
std::unique_ptr<TDrawing3D> DefaultDrawing()
{
    auto d = std::make_unique<TDrawing3D>();
    TBounds b;
    PrepareFreshView(*d);
    ReadParameters(DefaultEntryTexts(), *d, b);
    DrawingRun(*d, b);
    return d;
}

// The surface over the default grid alone, with each build of the grid's inner
// loop this processor runs (0 is the one a Start takes).
void BM_SurfaceGrid_Default(benchmark::State &state)
{
    const int loop = static_cast<int>(state.range(0));
    if (loop >= GridLoopCount()) {
        state.SkipWithError("not on this processor");
        return;
    }
    state.SetLabel(GridLoopName(loop));
    const auto d = DefaultDrawing();
    const TRunGrid &g = d->Grid;
    std::vector<double> z(std::size_t{kGridSide} * kGridSide);
    for (auto _ : state) {
        SurfaceGrid(g.X.At, g.X.Count, g.Y.At, g.Y.Count, z.data(), kGridSide, loop);
        benchmark::DoNotOptimize(z.data());
    }
    state.SetItemsProcessed(state.iterations() * g.X.Count * g.Y.Count);
}
BENCHMARK(BM_SurfaceGrid_Default)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The pixels of the default grid's vertices: every one by the extended
// evaluation (range -1), or by each build of the pixels' loop this
// processor runs (0 the fastest), the points it leaves by PixelOf.
void BM_GridPixels_Default(benchmark::State &state)
{
    const int build = static_cast<int>(state.range(0));
    const TInstructionSets &sets = ProcessorInstructionSets();
    if (build >= sets.count) {
        state.SkipWithError("not on this processor");
        return;
    }
    state.SetLabel(build < 0 ? "extended" : InstructionSetName(sets.sets[build]));
    const auto d = DefaultDrawing();
    const TRunGrid &g = d->Grid;
    const TPixelMapping m = PixelMappingOf(*d);
    TScreenPoint out[kGridSide];
    uint64_t verdict[kGridSide];
    for (auto _ : state) {
        for (int i = 0; i < g.X.Count; ++i) {
            if (build < 0) {
                for (int j = 0; j < g.Y.Count; ++j)
                    benchmark::DoNotOptimize(d->ExtendedPixelOf({g.X.At[i], g.Y.At[j], g.Z[i][j]}, out[j]));
                continue;
            }
            PixelRowBuild(sets.sets[build])(m, g.X.At[i], g.Y.At, g.Z[i], g.Y.Count, out, verdict);
            for (int j = 0; j < g.Y.Count; ++j)
                if (verdict[j] == kPixelLeft)
                    benchmark::DoNotOptimize(d->PixelOf({g.X.At[i], g.Y.At[j], g.Z[i][j]}, out[j]));
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * g.X.Count * g.Y.Count);
}
BENCHMARK(BM_GridPixels_Default)->DenseRange(-1, 2)->Unit(benchmark::kMicrosecond);

// The conversion of the fourteen default entry texts.
void BM_ReadEntries_Default(benchmark::State &state)
{
    const auto texts = DefaultEntryTexts();
    for (auto _ : state)
        for (const auto &t : texts)
            benchmark::DoNotOptimize(ReadEntry(t));
    state.SetItemsProcessed(state.iterations() * kEntryCount);
}
BENCHMARK(BM_ReadEntries_Default);

// A Start in the real windows (offscreen): from the click to the last curve,
// with every per-curve repaint and event dispatch.
void BM_WindowStart_Default(benchmark::State &state)
{
    auto *start = Control_Panel->findChild<QPushButton *>("Start_Button");
    for (auto _ : state)
        start->click();
    state.SetItemsProcessed(state.iterations() * kMeshSegments);
}
BENCHMARK(BM_WindowStart_Default)->Unit(benchmark::kMillisecond);

// One position of a drag in the real windows (offscreen): the projection
// turned, the fields set, the picture drawn whole and painted in one repaint.
void BM_WindowTurn_Default(benchmark::State &state)
{
    Control_Panel->findChild<QPushButton *>("Start_Button")->click();
    emit Draw3D->TurnStarted();
    int across = 0;
    for (auto _ : state) {
        across = across % 600 + 2;
        emit Draw3D->TurnMoved(across, across / 8);
        QCoreApplication::processEvents();
    }
    emit Draw3D->TurnEnded();
    state.SetItemsProcessed(state.iterations() * kMeshSegments);
}
BENCHMARK(BM_WindowTurn_Default)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    PrepareEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto panel = StartProgram();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
