#include "Runs.h"

#include <utility>

void TRunQueue::Ask(TRunKind kind)
{
    FWaiting = kind;
}

void TRunQueue::EndTurn()
{
    FTurnEnding = true;
}

void TRunQueue::Drive(TRunner &runner)
{
    if (FDriving)
        return;
    FDriving = true;
    // Whatever a drawing throws, the next request is not refused.
    struct TDone {
        bool &Driving;
        ~TDone() { Driving = false; }
    } done{FDriving};
    for (;;) {
        if (FWaiting) {
            const TRunKind kind = *FWaiting;
            FWaiting.reset();
            FTurnError.reset();
            TStartOutcome outcome = runner.Draw(kind);
            if (outcome.Error && kind == TRunKind::Start)
                runner.Tell(*outcome.Error);
            else if (outcome.Error)
                FTurnError = std::move(outcome.Error);
        } else if (FTurnEnding) {
            FTurnEnding = false;
            if (FTurnError) {
                const std::string error = std::move(*FTurnError);
                FTurnError.reset();
                runner.Tell(error);
            }
        } else {
            return;
        }
    }
}
