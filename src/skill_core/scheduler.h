#pragma once
// Which skill key to press next, from successive skill-bar readings: priority skills again
// whenever they are ready, normal skills once per round, follow-up jobs before both. A new
// round starts when every normal skill that is not empty has been used.
//
// Pure logic: the caller passes its monotonic time in seconds and owns the object; every
// field is public because the run loop reads and writes some of them directly (hold_off,
// last_any, pending, chain). Single-threaded: the run loop's timer only.
#include <optional>
#include <string>
#include <vector>

#include "skill_core/vocabulary.h"

namespace skill_core {

// One planned slot: its order number (0 or less = not planned) and priority flag.
struct PlanEntry {
    Slot slot;
    int order;
    bool priority;
};

// The per-slot settings the scheduler reads: seconds a press has to show on the bar, and
// seconds after which a tile that keeps reading unclear is pressed anyway (0 = never).
struct SlotTiming {
    double wait = 1.6;
    double fallback = 0.0;
};

// A key press: the slot and the time its key went down.
struct Press {
    Slot slot;
    double pressed_at;

    friend bool operator==(const Press&, const Press&) = default;
};
// A press whose skill visibly started.
using ConfirmedPress = Press;

// One sample's tile states; slots of rows that were not captured stay empty.
using SlotStates = SlotArray<std::optional<TileState>>;

// A follow-up job: press `slot` `left` more times, each after the bar shows it ready again.
struct ChainJob {
    Slot slot;
    int left;
    Slot owner;  // the skill whose use started the job; no two jobs share one
    int fails;   // failed presses since the last confirmed one
    double last; // when queued or when a press last counted

    friend bool operator==(const ChainJob&, const ChainJob&) = default;
};

struct SchedulerConfig {
    std::vector<PlanEntry> plan{};  // in the plan's own order
    double gap = 0.5;             // least time after any press before another slot is offered
    double slot_gap = 0.25;       // least time after a slot's confirmed press before it again
    int ready_samples = 2;        // READY readings in a row for a steady READY
    int empty_samples = 3;        // EMPTY readings in a row for a steady EMPTY
    int unknown_samples = 4;      // UNKNOWN readings in a row before a fallback may press
    SlotArray<SlotTiming> extra{};
    double round_pause = 0.0;     // seconds after a new round before normal slots again
    std::vector<Slot> watch{};    // read although not planned (follow-up targets)
};

class Scheduler {
public:
    explicit Scheduler(const SchedulerConfig& config);

    // Everything back to the start of a run.
    void reset();
    // Left the game: forget short-term evidence but keep the round.
    void interrupt();

    // The debounced state of a slot; UNKNOWN for a slot that is not tracked.
    TileState stable(Slot slot) const;
    // One skill-bar sample taken at `now`: counts readings, settles pending presses, prunes
    // follow-up jobs and starts a new round when the last one is done.
    void observe(const SlotStates& states, double now);
    // The presses confirmed since the previous call, in order of confirmation.
    std::vector<ConfirmedPress> take_confirmed();

    // Whether the slot may be pressed at `now` (ignores the gap and the round).
    bool eligible(Slot slot, double now) const;
    // The slot to press now, if any. Changes nothing.
    std::optional<Slot> choose(double now) const;
    // Records that the slot's key went down at `now`.
    void pressed(Slot slot, double now);
    // "รอบ 3 · Priority Q · ใช้แล้ว R · รอ F(คูลดาวน์)"
    std::string summary() const;

    // Press `slot` `count` times (one press, then wait for the bar to show it ready again,
    // and so on). False when refused: slot not tracked, count below 1, or owner already has
    // a job.
    bool queue_chain(Slot slot, int count, Slot owner, double now);
    // The oldest job for the slot, which its presses count for; none when there is none.
    const ChainJob* chain_job(Slot slot) const;
    // True (once) when this confirmed press belonged to a follow-up job (those never start
    // another follow-up).
    bool take_chain_mark(Slot slot, double pressed_at);

    // Configuration, fixed at construction.
    std::vector<PlanEntry> order;  // planned slots with an order above 0, in plan order
    std::vector<Slot> tracked;
    std::vector<Slot> priority;
    std::vector<Slot> normal;
    double gap;
    double slot_gap;
    int ready_samples;
    int empty_samples;
    int unknown_samples;
    SlotArray<SlotTiming> extra;
    double round_pause;

    // Run state.
    SlotSet used;
    int round = 1;
    double round_resume = 0.0;
    SlotArray<int> ready{};
    SlotArray<int> empty{};
    SlotArray<int> unknown{};
    SlotArray<TileState> raw{};
    SlotArray<std::optional<double>> last_press{};
    double last_any = NEVER;
    std::vector<Press> pending;  // in the order the slots were pressed
    std::vector<ConfirmedPress> confirmed;
    SlotArray<int> tries{};
    std::vector<ChainJob> chain;  // oldest first
    std::vector<Press> chain_marks;
    SlotSet hold_off;

    // Long before any real time.
    static constexpr double NEVER = -1000000000.0;

private:
    void clear_readings();
    void chain_started(Slot slot, double pressed_at, double now);
    void chain_failed(Slot slot);
    void chain_prune(double now);
    ChainJob* first_job(Slot slot);

    SlotSet is_tracked_;
    SlotSet is_normal_;
};

}  // namespace skill_core
