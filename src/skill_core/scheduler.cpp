/*
 * Picks the skill slot to press next from repeated tile readings and the fate of earlier presses.
 * observe() updates the counts, settles pending presses and may begin a new round; choose() then
 * names a slot without changing any state, and pressed() must record the press once it is made.
 * Chain jobs go first, then priority slots, then normal slots, which are normally used once a
 * round. Confirmed presses collect until take_confirmed() fetches them.
 */
#include "skill_core/scheduler.h"

#include <algorithm>
#include <utility>

namespace skill_core {
namespace {

// Same threshold as CHAIN_MAX_FAILS today, but a rule of its own: a normal skill whose
// presses keep failing is offered three times a round, then waits for the next round.
constexpr int NORMAL_RETRIES = 3;

std::string joined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

}  // namespace

Scheduler::Scheduler(const SchedulerConfig& config)
    : gap(config.gap),
      slot_gap(config.slot_gap),
      ready_samples(config.ready_samples),
      empty_samples(config.empty_samples),
      unknown_samples(config.unknown_samples),
      extra(config.extra),
      round_pause(config.round_pause) {
    // A slot planned twice keeps its first place and its last setting, as a map would.
    for (const PlanEntry& e : config.plan) {
        auto it = std::find_if(order.begin(), order.end(),
                               [&](const PlanEntry& o) { return o.slot == e.slot; });
        if (it != order.end()) {
            // An order of 0 or less takes the slot out of the plan, even when an earlier entry put
            // it in.
            if (e.order > 0) {
                *it = e;
            } else {
                order.erase(it);
            }
        } else if (e.order > 0) {
            order.push_back(e);
        }
    }
    for (const PlanEntry& e : order) {
        tracked.push_back(e.slot);
        is_tracked_.insert(e.slot);
    }
    // Slots that are only watched get readings but join neither list, so choose() can reach them
    // only through a chain job.
    for (Slot s : config.watch) {
        if (is_tracked_.contains(s)) continue;
        tracked.push_back(s);
        is_tracked_.insert(s);
    }

    std::vector<PlanEntry> ranked = order;
    std::sort(ranked.begin(), ranked.end(), [](const PlanEntry& a, const PlanEntry& b) {
        if (a.order != b.order) return a.order < b.order;
        // std::sort is not stable, so equal orders need the slot index to give a fixed sequence.
        return slot_index(a.slot) < slot_index(b.slot);
    });
    for (const PlanEntry& e : ranked) {
        if (e.priority) {
            priority.push_back(e.slot);
        } else {
            normal.push_back(e.slot);
            is_normal_.insert(e.slot);
        }
    }
    reset();
}

void Scheduler::clear_readings() {
    ready.fill(0);
    empty.fill(0);
    unknown.fill(0);
    raw.fill(TileState::Unknown);
}

void Scheduler::reset() {
    used.clear();
    round = 1;
    round_resume = 0.0;
    clear_readings();
    last_press.fill(std::nullopt);
    last_any = NEVER;
    pending.clear();
    confirmed.clear();
    tries.fill(0);
    chain.clear();
    chain_marks.clear();
    hold_off.clear();
}

// The round, its used slots and the press times stay, so the gaps still hold after an
// interruption.
void Scheduler::interrupt() {
    confirmed.clear();
    clear_readings();
    pending.clear();
    chain.clear();
}

TileState Scheduler::stable(Slot slot) const {
    const std::size_t i = slot_index(slot);
    // Empty and Ready need a run of equal readings, while a single Cooldown reading counts at
    // once. With ready_samples 3, two Ready readings still give Unknown.
    if (empty[i] >= empty_samples) return TileState::Empty;
    if (ready[i] >= ready_samples) return TileState::Ready;
    if (raw[i] == TileState::Cooldown) return TileState::Cooldown;
    return TileState::Unknown;
}

void Scheduler::observe(const SlotStates& states, double now) {
    for (Slot s : tracked) {
        const std::size_t i = slot_index(s);
        // A slot without a reading counts as Unknown and so breaks a run of Ready or Empty.
        const TileState reading = states[i].value_or(TileState::Unknown);
        raw[i] = reading;
        ready[i] = reading == TileState::Ready ? ready[i] + 1 : 0;
        empty[i] = reading == TileState::Empty ? empty[i] + 1 : 0;
        unknown[i] = reading == TileState::Unknown ? unknown[i] + 1 : 0;
    }

    // Loops over a copy because drop() erases from `pending`.
    const std::vector<Press> waiting = pending;
    for (const Press& p : waiting) {
        const std::size_t i = slot_index(p.slot);
        auto drop = [&] {
            pending.erase(std::find(pending.begin(), pending.end(), p));
        };
        // One reading other than Ready, even Unknown, confirms the press; a held-off slot is
        // confirmed whatever it shows.
        if (raw[i] != TileState::Ready || hold_off.contains(p.slot)) {
            drop();
            tries[i] = 0;
            confirmed.push_back(p);
            chain_started(p.slot, p.pressed_at, now);
        } else if (now - p.pressed_at >= extra[i].wait) {
            drop();
            // pressed() has already counted this try, so failures 1 and 2 give the slot back to
            // the round and failure 3 leaves it used until the next.
            if (is_normal_.contains(p.slot) && tries[i] < NORMAL_RETRIES) used.erase(p.slot);
            chain_failed(p.slot);
        }
    }

    // Runs after the presses are settled, so a job confirmed just now has a fresh `last` before
    // its age is checked.
    chain_prune(now);

    bool any_active = false;
    bool all_used = true;
    for (Slot s : normal) {
        if (stable(s) == TileState::Empty || hold_off.contains(s)) continue;
        any_active = true;
        all_used = all_used && used.contains(s);
    }
    // Without any_active, a plan whose normal slots are all empty or held off would start a new
    // round at every call.
    if (any_active && pending.empty() && all_used) {
        round += 1;
        used.clear();
        tries.fill(0);
        // Delays normal slots only; choose() offers chain and priority slots before it looks at
        // this time.
        round_resume = now + round_pause;
    }
}

std::vector<ConfirmedPress> Scheduler::take_confirmed() {
    std::vector<ConfirmedPress> out;
    // The swap leaves `confirmed` empty, so each press is handed out once.
    out.swap(confirmed);
    return out;
}

bool Scheduler::eligible(Slot slot, double now) const {
    if (hold_off.contains(slot)) return false;
    const std::size_t i = slot_index(slot);
    const double since = now - last_press[i].value_or(NEVER);
    const TileState state = stable(slot);
    if (state == TileState::Ready) {
        // After an unconfirmed press the slot waits as long as observe() allows for a
        // confirmation, so it is not pressed again while that is open.
        if (tries[i] != 0) return since >= extra[i].wait;
        return since >= slot_gap;
    }
    const double fallback = extra[i].fallback;
    // Lets an unreadable slot be pressed blind; a fallback of 0 turns this off. With fallback 5
    // and unknown_samples 3, it takes three Unknown readings in a row and 5 since the last press.
    return fallback != 0 && state == TileState::Unknown && unknown[i] >= unknown_samples &&
           since >= fallback;
}

std::optional<Slot> Scheduler::choose(double now) const {
    if (now - last_any < gap) return std::nullopt;
    // Every job is tried in turn, so one whose slot is cooling down does not block those behind
    // it.
    for (const ChainJob& job : chain) {
        if (eligible(job.slot, now)) return job.slot;
    }
    for (Slot s : priority) {
        if (eligible(s, now)) return s;
    }
    if (now < round_resume) return std::nullopt;
    for (Slot s : normal) {
        if (!used.contains(s) && eligible(s, now)) return s;
    }
    return std::nullopt;
}

void Scheduler::pressed(Slot slot, double now) {
    const std::size_t i = slot_index(slot);
    last_press[i] = now;
    last_any = now;
    // Readings from before the press must not count towards the next one; a full new run is
    // needed.
    ready[i] = 0;
    tries[i] += 1;
    auto it = std::find_if(pending.begin(), pending.end(),
                           [&](const Press& p) { return p.slot == slot; });
    if (it != pending.end()) {
        it->pressed_at = now;  // keeps its place, as a map entry would
    } else {
        pending.push_back({slot, now});
    }
    // Marked at the press, not at its confirmation, so choose() can move on to another slot
    // meanwhile.
    if (is_normal_.contains(slot)) used.insert(slot);
}

std::string Scheduler::summary() const {
    std::vector<std::string> parts{"รอบ " + std::to_string(round)};
    if (!priority.empty()) {
        std::vector<std::string> names;
        for (Slot s : priority) names.emplace_back(slot_name(s));
        parts.push_back("Priority " + joined(names, ","));
    }
    if (!normal.empty()) {
        std::vector<std::string> done;
        std::vector<std::string> waiting;
        for (Slot s : normal) {
            if (used.contains(s)) {
                done.emplace_back(slot_name(s));
                continue;
            }
            const TileState state = stable(s);
            if (state == TileState::Empty) continue;
            waiting.push_back(std::string(slot_name(s)) + "(" + std::string(state_text(state)) + ")");
        }
        parts.push_back("ใช้แล้ว " + (done.empty() ? std::string("-") : joined(done, ",")));
        parts.push_back("รอ " + (waiting.empty() ? std::string("-") : joined(waiting, ",")));
    }
    return joined(parts, " · ");
}

bool Scheduler::queue_chain(Slot slot, int count, Slot owner, double now) {
    if (!is_tracked_.contains(slot) || count <= 0) return false;
    // An owner has one job at a time, but two owners may queue the same slot.
    for (const ChainJob& job : chain) {
        if (job.owner == owner) return false;
    }
    chain.push_back({slot, count, owner, 0, now});
    return true;
}

// Finds the job queued first, which is credited with the slot's presses until it ends. The pointer
// holds only until `chain` changes.
const ChainJob* Scheduler::chain_job(Slot slot) const {
    for (const ChainJob& job : chain) {
        if (job.slot == slot) return &job;
    }
    return nullptr;
}

ChainJob* Scheduler::first_job(Slot slot) {
    return const_cast<ChainJob*>(std::as_const(*this).chain_job(slot));
}

bool Scheduler::take_chain_mark(Slot slot, double pressed_at) {
    // The time is compared exactly, so the caller must pass pressed_at unchanged from the
    // confirmed press. A mark answers true once.
    auto it = std::find(chain_marks.begin(), chain_marks.end(), Press{slot, pressed_at});
    if (it == chain_marks.end()) return false;
    chain_marks.erase(it);
    return true;
}

void Scheduler::chain_started(Slot slot, double pressed_at, double now) {
    ChainJob* job = first_job(slot);
    if (!job) return;
    const Press mark{slot, pressed_at};
    if (std::find(chain_marks.begin(), chain_marks.end(), mark) == chain_marks.end()) {
        chain_marks.push_back(mark);
    }
    // Counts confirmed presses only: a job with count 2 goes from 2 to 1 and is erased at 0.
    job->left -= 1;
    job->fails = 0;
    job->last = now;
    if (job->left <= 0) chain.erase(chain.begin() + (job - chain.data()));
}

void Scheduler::chain_failed(Slot slot) {
    ChainJob* job = first_job(slot);
    if (!job) return;
    // chain_started() sets this back to 0, so only failures in a row end the job.
    job->fails += 1;
    if (job->fails >= CHAIN_MAX_FAILS) chain.erase(chain.begin() + (job - chain.data()));
}

void Scheduler::chain_prune(double now) {
    std::erase_if(chain, [&](const ChainJob& job) {
        // `last` is the time of queueing or of the latest confirmed press; failed presses do not
        // extend a job's life.
        return stable(job.slot) == TileState::Empty || now - job.last > CHAIN_IDLE_LIMIT;
    });
}

}  // namespace skill_core
