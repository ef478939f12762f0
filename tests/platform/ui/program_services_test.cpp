// The end-program command, timers, the clock and the busy-window hooks,
// without a display.
#include "platform/ui/core/busy_window.h"
#include "platform/ui/core/clock.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// A fatal path as the programs write it: a message, then the end.
int fatal_path(std::vector<std::string>& trace) {
    trace.push_back("message");
    // Control never comes back here. Under EndProgramThrows this throws, and otherwise the process
    // ends.
    end_program(exit_fatal);
}

} // namespace

TEST(EndProgram, ATestHandlerTurnsTheEndIntoAnExceptionCarryingTheCode) {
    std::vector<std::string> trace;
    {
        // While this is in scope, end_program throws ProgramEnded carrying the exit code, so
        // exit_fatal arrives as 1.
        EndProgramThrows catcher;
        try {
            fatal_path(trace);
            ADD_FAILURE() << "end_program returned";
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.code, 1);
        }
        EXPECT_THROW(end_program(exit_user_stop), ProgramEnded);
    }
    EXPECT_EQ(trace, std::vector<std::string>{"message"});

    // The scope put the previous handler back.
    std::vector<int> codes;
    // Returns the handler it replaces, so the test can reinstate it at the end.
    auto previous = set_end_program_handler([&](int code) {
        codes.push_back(code);
        throw ProgramEnded(code);
    });
    {
        // The nested scope overrides the installed handler, so codes stays empty. Its end restores
        // that handler, which then records the 7.
        EndProgramThrows nested;
        EXPECT_THROW(end_program(0), ProgramEnded);
    }
    EXPECT_TRUE(codes.empty());
    EXPECT_THROW(end_program(7), ProgramEnded);
    EXPECT_EQ(codes, std::vector<int>{7});
    set_end_program_handler(previous);
}

// Each block runs in a child process. Even a handler that returns does not stop the exit, so the
// code 3 still reaches the parent.
TEST(EndProgramDeathTest, TheProcessEndsWithTheCodeEvenWhenAHandlerReturns) {
    EXPECT_EXIT(end_program(exit_fatal), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(end_program(exit_user_stop), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            set_end_program_handler([](int) {});
            end_program(3);
        },
        testing::ExitedWithCode(3), "");
}

TEST(Timer, AManualTimerTicksOnlyWhileRunning) {
    ManualTimer timer;
    int ticks = 0;
    timer.set_handler([&] {
        // The retry countdown stops its own timer on its last tick.
        if (++ticks == 2) timer.stop();
    });
    // fire calls the handler only on a running timer, and returns whether it did.
    EXPECT_FALSE(timer.fire());
    timer.start(1000);
    EXPECT_TRUE(timer.active());
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_TRUE(timer.fire());
    // The handler stops the timer on this second tick, and the stop takes effect before fire
    // returns.
    EXPECT_TRUE(timer.fire());
    EXPECT_FALSE(timer.active());
    EXPECT_FALSE(timer.fire());
    EXPECT_EQ(ticks, 2);
    // A stopped timer starts again. The interval is only recorded, since ticks come from fire
    // alone.
    timer.start(300000);
    EXPECT_TRUE(timer.fire());
    EXPECT_EQ(ticks, 3);
}

TEST(Timer, TimersComeFromTheInstalledFactory) {
    // Without a factory, timers never tick by themselves.
    EXPECT_NE(dynamic_cast<ManualTimer*>(make_timer().get()), nullptr);

    std::vector<ManualTimer*> made;
    // The factory returns the factory it replaces, which the test restores below.
    auto previous = set_timer_factory([&] {
        auto timer = std::make_unique<ManualTimer>();
        made.push_back(timer.get());
        return timer;
    });
    int ticks = 0;
    std::unique_ptr<Timer> clock = make_timer();
    clock->set_handler([&] { ++ticks; });
    clock->start(1000);
    ASSERT_EQ(made.size(), 1u);
    made[0]->fire();
    EXPECT_EQ(ticks, 1);
    set_timer_factory(previous);
    EXPECT_EQ(made.size(), 1u);
    make_timer();
    // With the previous factory back, make_timer no longer goes through this one, so still only
    // one timer was made.
    EXPECT_EQ(made.size(), 1u);
}

TEST(Clock, AManualClockMovesByItsPausesAndStepsOnly) {
    ManualClock manual;
    const Clock::time_point start = manual.now();
    EXPECT_EQ(manual.now(), start);
    // A manual clock's pause moves the clock forward instead of waiting: 150 + 50 = 200 ms.
    manual.sleep_for(150ms);
    manual.advance(50ms);
    EXPECT_EQ(manual.now() - start, 200ms);

    // Tills pausing at the same moment on one clock: no pause is lost.
    std::vector<std::thread> tills;
    for (int till = 0; till < 4; ++till)
        tills.emplace_back([&manual] {
            for (int pause = 0; pause < 250; ++pause) manual.sleep_for(1ms);
        });
    for (std::thread& till : tills) till.join();
    // Four threads × 250 pauses × 1 ms add 1000 ms to the earlier 200. Any pause lost to a race
    // would show as less.
    EXPECT_EQ(manual.now() - start, 1200ms);
}

TEST(Clock, PausesGoToTheInstalledClock) {
    // Test programs pause on a clock that stands still, never on the machine's.
    EXPECT_NE(dynamic_cast<ManualClock*>(&program_clock()), nullptr);

    // Passing nullptr falls back to the steady clock. The call returns the clock it replaced, so
    // that clock can be reinstalled.
    Clock* installed = set_program_clock(nullptr);
    EXPECT_NE(dynamic_cast<SteadyClock*>(&program_clock()), nullptr);
    {
        ManualClock mine;
        // Installs the clock for this block only; the steady clock is back after it.
        const ClockScope scope(mine);
        EXPECT_EQ(&program_clock(), &mine);
        const Clock::time_point start = mine.now();
        program_clock().sleep_for(120ms);
        EXPECT_EQ(mine.now() - start, 120ms);
    }
    EXPECT_NE(dynamic_cast<SteadyClock*>(&program_clock()), nullptr);
    set_program_clock(installed);
}

TEST(BusyWindowHooks, CallsGoToTheInstalledHooksAndDoNothingWithout) {
    // With empty hooks, closing and setting topmost do nothing, and the window reports as not
    // open.
    set_busy_window_hooks({});
    close_busy_window();
    EXPECT_FALSE(busy_window_open());
    set_busy_window_topmost(false);

    bool open = true;
    std::vector<std::string> calls;
    // The hooks are given in order: close, is-open and set-topmost.
    set_busy_window_hooks({
        [&] {
            open = false;
            calls.push_back("close");
        },
        [&] { return open; },
        [&](bool topmost) { calls.push_back(topmost ? "topmost" : "not topmost"); },
    });
    EXPECT_TRUE(busy_window_open());
    set_busy_window_topmost(false);
    close_busy_window();
    EXPECT_FALSE(busy_window_open());
    set_busy_window_topmost(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"not topmost", "close", "topmost"}));
    set_busy_window_hooks({});
}
