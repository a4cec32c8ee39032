/*
 * Simulates the fishing minigame on a clock that moves only when a caller passes a later time, and
 * scores how the player does. Each small step moves the bar by the held keys, brings up
 * checkpoints and badges, moves the fish and samples whether it is over the bar. Key events first
 * bring the clock up to their own time, then are matched to what was on show. A jump's latency
 * runs from the first frame reported after it, so frame_shown() must be called before the
 * answering key. The marks and counts build up over all rounds and end in the JSON score.
 */
#include "fishing/minigame/game.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace minigame {

namespace {

// Keyboard scan codes: A and D steer, SPACE answers a checkpoint, W, E and R answer badges, and E
// also asks for the next round while the game is idle.
constexpr int A = 30, D = 32, SPACE = 57, W = 17, E = 18, R = 19;

// Bar motion in rail widths: it takes a key a few frames to reach full speed, and it stops
// within a fish width once the key is let go.
constexpr double ACCEL = 8.0;
// Full speed from rest takes 0.6 / 8 = 0.075 s; braking from it takes 0.6 / 12 = 0.05 s and covers
// 0.015 of the rail.
constexpr double VMAX = 0.6;
constexpr double BRAKE = 12.0;

constexpr double CHECKPOINT_SECONDS = 1.5;
constexpr double BADGE_SECONDS = 0.7;
constexpr double KEY_GRACE = 0.3;  // a key this late still counts for a marker or badge

double median_of(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Interpolates between neighbours in sorted order: with five values and q = 0.95, p is 3.8, so the
// result lies 0.8 of the way from v[3] to v[4]. q must be within 0 to 1.
double percentile_of(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double p = q * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(p));
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (p - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

}  // namespace

Game::Game(const Config& config) : config_(config), rng_(config.seed) {}

// Looking at the last checkpoint is enough, since a new one is added only when none is showing.
// The end time itself no longer counts as showing.
bool Game::checkpoint_showing() const {
    return playing_ && !checkpoints_.empty() && checkpoints_.back().start <= t_ && t_ < checkpoints_.back().end;
}

std::optional<char> Game::badge_showing() const {
    if (playing_ && !badges_.empty() && badges_.back().start <= t_ && t_ < badges_.back().end)
        return badges_.back().letter;
    return std::nullopt;
}

// A negative shown time marks a jump that no frame has displayed yet.
bool Game::jump_unshown() const {
    return std::any_of(jumps_.begin(), jumps_.end(), [](const Jump& j) { return j.shown < 0; });
}

// The last step is cut short to land on t: from 0 to 0.005 the steps are 0.002, 0.002 and 0.001. A
// time not after the clock does nothing.
void Game::advance(double t) {
    while (t_ < t) step(std::min(0.002, t - t_));
}

// Resets the motion and timers but keeps the score and the held keys. The fish rests for 1 s, and
// as jumps are barred until 1.5 s, its first move is a glide.
void Game::start_round() {
    pending_start_.reset();
    playing_ = true;
    ++round_;
    per_round_.emplace_back(0, 0);
    round_start_ = t_;
    round_end_ = t_ + config_.round_seconds;
    bar_x_ = 0.5;
    bar_v_ = 0;
    fish_x_ = 0.5;
    fish_mode_ = Fish::Rest;
    fish_until_ = t_ + 1.0;
    next_checkpoint_ = t_ + uniform(3.0, 4.5);
    next_badge_ = t_ + uniform(1.5, 2.5);
    no_jump_until_ = t_ + 1.5;
}

void Game::step(double dt) {
    const double now = t_ + dt;
    t_ = now;
    if (pending_start_ && now >= *pending_start_) start_round();
    if (!playing_) return;
    if (now >= round_end_) {
        playing_ = false;
        idle_since_ = now;
        return;
    }

    // Holding both keys cancels out, and the bar then brakes as if neither were held.
    const int dir = (held_.count(D) ? 1 : 0) - (held_.count(A) ? 1 : 0);
    if (dir != 0) {
        bar_v_ = std::clamp(bar_v_ + dir * ACCEL * dt, -VMAX, VMAX);
    } else {
        const double dv = BRAKE * dt;
        // Speed below one step's braking becomes exactly zero; subtracting further would make the
        // bar swing back and forth around rest.
        bar_v_ = std::abs(bar_v_) <= dv ? 0.0 : bar_v_ - std::copysign(dv, bar_v_);
    }
    bar_x_ += bar_v_ * dt;
    const double lo = BAR_WIDTH / 2, hi = 1 - BAR_WIDTH / 2;
    if (bar_x_ < lo || bar_x_ > hi) {
        bar_x_ = std::clamp(bar_x_, lo, hi);
        bar_v_ = 0;
    }

    // A due checkpoint waits until the time after a jump has passed, and is not started if it
    // would outlast the round. Setting Rest ends a glide under way.
    if (!checkpoint_showing() && now >= next_checkpoint_ && now >= no_jump_until_ &&
        now + CHECKPOINT_SECONDS < round_end_) {
        checkpoints_.push_back({now, now + CHECKPOINT_SECONDS, 0});
        next_checkpoint_ = now + uniform(4.5, 7.0);
        fish_mode_ = Fish::Rest;
    }
    if (now >= next_badge_ && now + BADGE_SECONDS < round_end_) {
        const char letters[] = {'W', 'E', 'R'};
        badges_.push_back({now, now + BADGE_SECONDS, letters[rng_() % 3], 0, 0});
        next_badge_ = now + uniform(2.5, 4.5);
    }

    if (checkpoint_showing()) {
        // The fish holds still while a marker shows, so the player can settle on it.
        fish_until_ = std::max(fish_until_, checkpoints_.back().end);
    } else if (now >= fish_until_) {
        // When its time is up, a gliding fish always rests next. A resting fish jumps if jumps are
        // allowed and the bar is settled on it, waits in 0.1 s pieces if not settled, and glides
        // after 20 waits, about 2 s, or while jumps are barred.
        const bool steering = held_.count(A) || held_.count(D);
        const bool on_bar = std::abs(fish_x_ - bar_x_) < 0.3 * BAR_WIDTH;
        if (fish_mode_ == Fish::Glide) {
            fish_mode_ = Fish::Rest;
            fish_until_ = now + uniform(0.4, 1.2);
        } else if (now >= no_jump_until_ && !(on_bar && !steering && now - last_steer_ > 0.15 &&
                                               std::abs(bar_v_) < 0.02) &&
                   jump_waits_ < 20) {
            // A jump is due but the bar still moves: rest a little longer.
            ++jump_waits_;
            fish_until_ = now + 0.1;
        } else if (now >= no_jump_until_ && jump_waits_ < 20) {
            // Only from a still bar with no key in flight, so the next steering key-down
            // answers the jump and nothing else.
            jump_waits_ = 0;
            // Half the bar plus at least 0.06 puts the fish clear of the bar's edge, so the player
            // has to steer to reach it.
            const double dist = BAR_WIDTH / 2 + uniform(0.06, 0.14);
            const bool room_right = bar_x_ + dist < 0.95;
            const bool room_left = bar_x_ - dist > 0.05;
            const bool right = room_right && (!room_left || uniform(0, 1) < 0.5);
            fish_x_ = right ? bar_x_ + dist : bar_x_ - dist;
            // Stores the key that steers towards the fish; -1 leaves the jump unshown until
            // frame_shown() stamps it.
            jumps_.push_back({-1, right ? D : A, false});
            fish_mode_ = Fish::Rest;
            fish_until_ = now + 1.0;
            no_jump_until_ = now + 1.8;
        } else {
            jump_waits_ = 0;
            fish_mode_ = Fish::Glide;
            fish_target_ = uniform(0.08, 0.92);
            fish_speed_ = uniform(0.08, 0.28);
            // The glide ends when the fish arrives: 0.3 of the rail at speed 0.2 takes 1.5 s.
            fish_until_ = now + std::abs(fish_target_ - fish_x_) / fish_speed_;
        }
    }
    if (fish_mode_ == Fish::Glide && !checkpoint_showing()) {
        const double step_len = fish_speed_ * dt;
        const double gap = fish_target_ - fish_x_;
        fish_x_ = std::abs(gap) <= step_len ? fish_target_ : fish_x_ + std::copysign(step_len, gap);
    }

    // The first second of a round is not sampled. Samples count steps, not time, so a shortened
    // step weighs as much as a full one.
    if (now - round_start_ >= 1.0) {
        const bool inside = std::abs(fish_x_ - bar_x_) <= BAR_WIDTH / 2;
        ++samples_;
        inside_ += inside;
        ++per_round_.back().first;
        per_round_.back().second += inside;
    }
}

void Game::frame_shown(double t) {
    for (auto& j : jumps_)
        if (j.shown < 0) j.shown = t;
}

// Advancing first lets checkpoints, badges and round ends due by t happen before the key is
// judged.
void Game::key(int scan, bool down, double t) {
    advance(t);
    // Only the game's own keys count; the hotkeys meant for the player's tools do not.
    if (scan != A && scan != D && scan != SPACE && scan != W && scan != E && scan != R) return;
    log_.emplace_back(down ? scan : -scan, t);
    if (!down) {
        if (scan == A || scan == D) last_steer_ = t;
        if (held_.erase(scan)) ++ups_;
        else ++unmatched_ups_;
        return;
    }
    ++downs_;
    held_.insert(scan);

    if (scan == A || scan == D) {
        last_steer_ = t;
        // A key in the wrong direction leaves the jump open, so a later right one still answers
        // it, with the longer latency.
        for (auto& j : jumps_)
            if (!j.answered && j.shown >= 0 && j.scan == scan) {
                j.answered = true;
                latencies_.push_back(t - j.shown);
            }
        return;
    }
    if (scan == SPACE) {
        // A checkpoint from 10.0 to 11.5 accepts a space up to 11.8; further spaces in that time
        // raise the same count.
        for (auto it = checkpoints_.rbegin(); it != checkpoints_.rend(); ++it)
            if (it->start <= t && t <= it->end + KEY_GRACE) {
                ++it->spaces;
                return;
            }
        ++stray_spaces_;
        return;
    }
    if (scan == W || scan == E || scan == R) {
        const char letter = scan == W ? 'W' : scan == E ? 'E' : 'R';
        // Badges are tried before the idle E, so an E within a badge's grace never starts a round.
        // A wrong letter is charged to the badge, not counted as stray.
        for (auto it = badges_.rbegin(); it != badges_.rend(); ++it)
            if (it->start <= t && t <= it->end + KEY_GRACE) {
                (it->letter == letter ? it->right : it->wrong) += 1;
                return;
            }
        if (scan == E && !playing_) {
            idle_e_.push_back(t - idle_since_);
            // Further presses while a start is pending are recorded but do not push it back.
            if (!pending_start_ && round_ < config_.rounds) pending_start_ = t + config_.start_delay;
            return;
        }
        ++stray_prompt_;
    }
}

std::string Game::score_json() const {
    nlohmann::json j;
    j["time"] = t_;
    j["playing"] = playing_;
    j["round"] = round_;
    j["round_time"] = playing_ ? t_ - round_start_ : 0.0;
    j["inside_share"] = inside_share();
    auto& rounds = j["rounds_inside"] = nlohmann::json::array();
    for (const auto& [n, in] : per_round_) rounds.push_back(n ? static_cast<double>(in) / n : 0.0);
    j["samples"] = samples_;
    j["latency_samples"] = latencies_.size();
    j["latency_median"] = median_of(latencies_);
    j["latency_p95"] = percentile_of(latencies_, 0.95);
    j["latencies"] = latencies_;  // for pooling the figures of several runs
    j["jumps"] = jumps_.size();
    j["jumps_answered"] = std::count_if(jumps_.begin(), jumps_.end(), [](const Jump& x) { return x.answered; });
    auto& cps = j["checkpoints"] = nlohmann::json::array();
    for (const auto& c : checkpoints_) cps.push_back({{"start", c.start}, {"end", c.end}, {"spaces", c.spaces}});
    auto& bs = j["badges"] = nlohmann::json::array();
    // The letter is wrapped in a string because the JSON library would store a bare char as a
    // number.
    for (const auto& b : badges_)
        bs.push_back({{"start", b.start}, {"letter", std::string(1, b.letter)}, {"right", b.right}, {"wrong", b.wrong}});
    j["held"] = std::vector<int>(held_.begin(), held_.end());
    j["downs"] = downs_;
    j["ups"] = ups_;
    j["unmatched_ups"] = unmatched_ups_;
    j["stray_spaces"] = stray_spaces_;
    j["stray_prompt_keys"] = stray_prompt_;
    j["idle_e_delays"] = idle_e_;
    return j.dump();
}

std::vector<double> Game::latencies() const { return latencies_; }

}  // namespace minigame
