#pragma once
// Our own small fishing minigame for the end-to-end test: a rail with a green control bar that
// A and D move (with inertia), a fish that glides, rests and now and then jumps off the bar,
// yellow checkpoint markers during which one Space is wanted, and W/E/R badges above the rail
// that want their key once. A round starts when E is pressed while no round runs.
//
// Pure and seeded: the caller passes time in seconds and the keys as they arrive, so the same
// seed and the same inputs give the same play. Positions are fractions of the rail's width.
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace minigame {

inline constexpr double BAR_WIDTH = 215.0 / 1144.0;
inline constexpr double FISH_WIDTH = 0.03;

struct Config {
    std::uint64_t seed = 1;
    double round_seconds = 20.0;
    int rounds = 2;
    double start_delay = 0.3;  // from the E press to the round's first frame
};

struct Checkpoint {
    double start = 0, end = 0;
    int spaces = 0;
};

struct Badge {
    double start = 0, end = 0;
    char letter = 'W';
    int right = 0;  // key-downs of its letter
    int wrong = 0;  // key-downs of the other two letters
};

// A fish that jumped past the bar's edge, waiting for the steering key that answers it.
struct Jump {
    double shown = -1;  // when the first frame showing it was on screen; -1 until then
    int scan = 0;       // the key that answers: 30 (A) or 32 (D)
    bool answered = false;
};

class Game {
public:
    explicit Game(const Config& config);

    // Advances the play to time t (seconds, non-decreasing).
    void advance(double t);
    // A key event as the window received it, by set-1 scan code. Repeats of a held key are
    // dropped by the caller.
    void key(int scan, bool down, double t);
    // The frame drawn for time t is now on screen.
    void frame_shown(double t);

    bool playing() const { return playing_; }
    int round() const { return round_; }  // rounds started so far
    double fish_x() const { return fish_x_; }
    double bar_x() const { return bar_x_; }  // centre
    bool checkpoint_showing() const;
    std::optional<char> badge_showing() const;
    // A jump that no frame on screen has shown yet.
    bool jump_unshown() const;

    // The score so far as one JSON object (text).
    std::string score_json() const;

    // Scores, also for the unit test.
    double inside_share() const { return samples_ ? static_cast<double>(inside_) / samples_ : 0.0; }
    std::vector<double> latencies() const;
    const std::vector<Checkpoint>& checkpoints() const { return checkpoints_; }
    const std::vector<Badge>& badges() const { return badges_; }
    const std::set<int>& held() const { return held_; }
    int downs() const { return downs_; }
    int ups() const { return ups_; }
    int unmatched_ups() const { return unmatched_ups_; }
    int stray_spaces() const { return stray_spaces_; }
    int stray_prompt_keys() const { return stray_prompt_; }
    const std::vector<double>& idle_e_delays() const { return idle_e_; }

private:
    void step(double dt);
    void start_round();
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

    Config config_;
    std::mt19937_64 rng_;
    double t_ = 0;
    std::set<int> held_;

    bool playing_ = false;
    int round_ = 0;
    double round_start_ = 0, round_end_ = 0, idle_since_ = 0;
    std::optional<double> pending_start_;

    double bar_x_ = 0.5, bar_v_ = 0;
    double fish_x_ = 0.5, fish_target_ = 0.5, fish_speed_ = 0;
    enum class Fish { Glide, Rest } fish_mode_ = Fish::Rest;
    double fish_until_ = 0;
    double next_checkpoint_ = 0, next_badge_ = 0, no_jump_until_ = 0;
    double last_steer_ = -1;  // the last A or D event
    int jump_waits_ = 0;      // rests stretched while waiting for a still bar to jump from

    std::vector<Checkpoint> checkpoints_;
    std::vector<Badge> badges_;
    std::vector<Jump> jumps_;
    std::vector<double> idle_e_;  // delay from the end of play to each E that started a round

    long samples_ = 0, inside_ = 0;
    std::vector<std::pair<long, long>> per_round_;  // samples, inside
    int downs_ = 0, ups_ = 0, unmatched_ups_ = 0, stray_spaces_ = 0, stray_prompt_ = 0;
    std::vector<std::pair<int, double>> log_;  // scan (negative = up), time
    std::vector<double> latencies_;
};

}  // namespace minigame
