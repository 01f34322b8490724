#include "Start.h"

std::array<double *, kEntryCount> EntryTargets(TDrawing3D &d, TBounds &b)
{
    return {&d.I1,      &d.I2,      &d.J1,      &d.J2,      &d.K1,      &d.K2,      &d.ScaleX1,
            &d.ScaleX2, &d.ScaleY1, &d.ScaleY2, &b.BoundX1, &b.BoundX2, &b.BoundY1, &b.BoundY2};
}

std::array<double, kEntryCount> StoredEntries(const TDrawing3D &drawing, const TBounds &bounds)
{
    // EntryTargets only takes addresses; nothing is written through them here.
    const auto targets = EntryTargets(const_cast<TDrawing3D &>(drawing), const_cast<TBounds &>(bounds));
    std::array<double, kEntryCount> values{};
    for (int i = 0; i < kEntryCount; ++i)
        values[i] = *targets[i];
    return values;
}

void ReadParameters(const TEntryTexts &texts, TDrawing3D &drawing, TBounds &bounds)
{
    const auto targets = EntryTargets(drawing, bounds);
    for (int i = 0; i < kEntryCount; ++i)
        *targets[i] = ReadEntry(texts[i]);
}

TEntryTexts DefaultEntryTexts()
{
    TEntryTexts texts;
    for (int i = 0; i < kEntryCount; ++i)
        texts[i] = kEntryDefaults[i];
    return texts;
}

void PrepareFreshView(TDrawing3D &drawing)
{
    drawing.Bitmap.SetSize(kImageWidth, kImageHeight);
    drawing.ClearImage(255, 255, 255);
}

std::string FormulaRefusedText(const TFormulaRefusal &refusal)
{
    return "The formula cannot be read: " + refusal.Text();
}

TStartOutcome PerformStart(const TEntryTexts &texts, TDrawing3D &drawing, TBounds &bounds, const TRunHooks &hooks,
                           TRunRecord *record, TRunFunction run)
{
    TStartOutcome outcome;
    outcome.Stage = "read";
    TFormulaRefusal refusal;
    const std::optional<TFormula> formula = TFormula::Read(texts.Formula, refusal);
    if (!formula) {
        outcome.Error = FormulaRefusedText(refusal);
        return outcome;
    }
    try {
        if (formula->ConstantOverflows())
            RaiseMathError(kOverflow);
        ReadParameters(texts, drawing, bounds);
        outcome.Stage = "run";
        run(drawing, bounds, hooks, record, &*formula);
        outcome.Stage = nullptr;
    } catch (const EMathError &failure) {
        outcome.Error = failure.what();
    }
    return outcome;
}
