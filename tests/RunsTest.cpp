// The order of drawings: newest request first, a Start ended at its next
// curve by anything newer, a turn position's failure told only where the turn
// ends.
#include "Runs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Stands in for a front-end: "the fields" hold a label; a drawing logs what it
// draws, fails for the labels given, and a Start runs the pause given for its
// label once, as a click handled after a curve would.
class TScriptedFrontEnd : public TRunner {
public:
    TRunQueue Runs;
    std::string Fields;
    std::string Log;
    std::map<std::string, std::string> Failing;
    std::map<std::string, std::function<void()>> Pauses;

    void Ask(TRunKind kind, const std::string &fields)
    {
        Fields = fields;
        Runs.Ask(kind);
    }
    void Drive() { Runs.Drive(*this); }

    TStartOutcome Draw(TRunKind kind) override
    {
        const std::string drawn = Fields;
        Log += (kind == TRunKind::Start ? "start " : "turn ") + drawn;
        if (kind == TRunKind::Start && Pauses.count(drawn)) {
            const auto pause = Pauses[drawn];
            Pauses.erase(drawn);
            pause();
            if (!Runs.GoesOn()) {
                Log += " (ended early); ";
                return {};
            }
        }
        Log += "; ";
        TStartOutcome outcome;
        if (Failing.count(drawn))
            outcome.Error = Failing[drawn];
        return outcome;
    }
    void Tell(const std::string &error) override { Log += "box " + error + "; "; }
};

TEST(RunQueue, OnlyTheNewestWaitingRequestIsDrawn)
{
    TScriptedFrontEnd f;
    f.Ask(TRunKind::Turn, "a");
    f.Ask(TRunKind::Turn, "b");
    f.Ask(TRunKind::Start, "c");
    f.Ask(TRunKind::Turn, "d");
    f.Drive();
    EXPECT_EQ(f.Log, "turn d; ");
    f.Drive(); // nothing waits
    EXPECT_EQ(f.Log, "turn d; ");
    EXPECT_FALSE(f.Runs.Driving());
}

TEST(RunQueue, ARequestDuringAStartEndsItAtItsNextCurve)
{
    TScriptedFrontEnd f;
    f.Pauses["s"] = [&] {
        f.Ask(TRunKind::Turn, "t1");
        f.Drive(); // inside the Start's pause: returns at once
        EXPECT_TRUE(f.Runs.Driving());
        f.Ask(TRunKind::Turn, "t2");
        f.Drive();
    };
    f.Ask(TRunKind::Start, "s");
    f.Drive();
    EXPECT_EQ(f.Log, "start s (ended early); turn t2; ");
    EXPECT_FALSE(f.Runs.Driving());
}

// A superseded Start ends at its pause, before any failure of its own (the
// run's side of that: RunTest.ARunEndedBeforeItsFailingCurveHasNoFailure).
TEST(RunQueue, AStartAskedDuringAStartStartsAgain)
{
    TScriptedFrontEnd f;
    f.Pauses["s1"] = [&] { f.Ask(TRunKind::Start, "s2"); };
    f.Ask(TRunKind::Start, "s1");
    f.Drive();
    EXPECT_EQ(f.Log, "start s1 (ended early); start s2; ");
}

TEST(RunQueue, AStartsFailureIsToldAtOnce)
{
    TScriptedFrontEnd f;
    f.Failing["s"] = "Invalid floating point operation";
    f.Ask(TRunKind::Start, "s");
    f.Drive();
    EXPECT_EQ(f.Log, "start s; box Invalid floating point operation; ");
    f.Runs.EndTurn(); // no turn: nothing more to tell
    f.Drive();
    EXPECT_EQ(f.Log, "start s; box Invalid floating point operation; ");
}

// A drag through positions that cannot be drawn: no box while it goes on; at
// the end one box, only if the final position fails.
TEST(RunQueue, ATurnTellsOnlyTheFailureItEndsOn)
{
    TScriptedFrontEnd f;
    f.Failing = {{"bad1", "Invalid floating point operation"}, {"bad2", "Floating point overflow"}};
    for (const char *position : {"good", "bad1", "good", "bad2"}) {
        f.Ask(TRunKind::Turn, position);
        f.Drive();
    }
    EXPECT_EQ(f.Log, "turn good; turn bad1; turn good; turn bad2; ");
    f.Runs.EndTurn();
    f.Drive();
    EXPECT_EQ(f.Log, "turn good; turn bad1; turn good; turn bad2; box Floating point overflow; ");
    f.Runs.EndTurn(); // told once
    f.Drive();
    EXPECT_EQ(f.Log, "turn good; turn bad1; turn good; turn bad2; box Floating point overflow; ");

    TScriptedFrontEnd g;
    g.Failing = f.Failing;
    g.Ask(TRunKind::Turn, "bad1");
    g.Drive();
    g.Ask(TRunKind::Turn, "good");
    g.Runs.EndTurn(); // released before the last position was drawn
    g.Drive();
    EXPECT_EQ(g.Log, "turn bad1; turn good; ");
}

// The release comes while a Start (pressed during the turn) is drawing, or a
// Start follows a failing position: the Start tells its own, the turn nothing.
TEST(RunQueue, AStartAfterAFailingPositionTellsItsOwn)
{
    TScriptedFrontEnd f;
    f.Failing = {{"bad", "Invalid floating point operation"}};
    f.Ask(TRunKind::Turn, "bad");
    f.Drive();
    f.Pauses["s"] = [&] { f.Runs.EndTurn(); };
    f.Ask(TRunKind::Start, "s");
    f.Drive();
    EXPECT_EQ(f.Log, "turn bad; start s; ");

    // Released with the failing position still waiting: drawn, then told.
    TScriptedFrontEnd g;
    g.Failing = f.Failing;
    g.Pauses["s"] = [&] {
        g.Ask(TRunKind::Turn, "bad");
        g.Runs.EndTurn();
    };
    g.Ask(TRunKind::Start, "s");
    g.Drive();
    EXPECT_EQ(g.Log, "start s (ended early); turn bad; box Invalid floating point operation; ");
}

// Whatever a drawing throws, later requests are still drawn.
TEST(RunQueue, ADrawingThatThrowsLeavesTheQueueUsable)
{
    struct TThrowing : TScriptedFrontEnd {
        TStartOutcome Draw(TRunKind kind) override
        {
            if (Fields == "throw")
                throw std::runtime_error("out of memory");
            return TScriptedFrontEnd::Draw(kind);
        }
    } f;
    f.Ask(TRunKind::Turn, "throw");
    EXPECT_THROW(f.Drive(), std::runtime_error);
    EXPECT_FALSE(f.Runs.Driving());
    f.Ask(TRunKind::Turn, "after");
    f.Drive();
    EXPECT_EQ(f.Log, "turn after; ");
}

} // namespace
