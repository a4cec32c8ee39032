#pragma once
// The skill-bar game of the end-to-end test: two rows of skill tiles (Q R F C V G and
// 1 2 3 4 5) that go ready, cool down with a number counting down, may stick at "0.0" for a
// while before they are ready again, or stay empty. It takes the keys, Left Ctrl and left
// clicks it receives and keeps the score: what was pressed when, and whether its tile was
// ready. Plain model, no X; main.cpp puts it in a window. Optionally a counter "n/6" above the
// rows fills by one every half second and is spent by Left Ctrl; each Ctrl press is scored
// with whether the counter was full.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace skill_game {

enum class Look { Empty, Ready, Cooldown, Zero };

struct SlotConfig {
    std::string name;
    int scan;
    double cooldown = 0;  // 0: the tile is empty
    double zero = 0;      // seconds the tile shows "0.0" after its cooldown
    double first = 0;     // when it is first ready
};

inline std::vector<SlotConfig> default_slots() {
    return {
        {"Q", 16, 2.5, 0, 0.5}, {"R", 19, 6, 1.5, 0.5}, {"F", 33, 4, 0, 1.0}, {"C", 46, 0}, {"V", 47, 0},
        {"G", 34, 0},           {"1", 2, 3, 0, 0.0},    {"2", 3, 0},          {"3", 4, 0}, {"4", 5, 0},
        {"5", 6, 0},
    };
}

// Where the rows sit in a window of this size, and the side of a tile.
struct Layout {
    int side;
    int gap;
    cv::Rect row_a;
    cv::Rect row_b;
    cv::Rect counter;  // the "n/6" counter, when the game shows one
};

inline Layout layout(int width, int height) {
    Layout l{};
    l.side = static_cast<int>(std::lround(height * 0.076));
    l.gap = std::max(2, l.side / 8);
    const int y = static_cast<int>(std::lround(height * 0.84));
    l.row_a = {static_cast<int>(std::lround(width * 0.25)), y, 6 * l.side + 5 * l.gap, l.side};
    l.row_b = {static_cast<int>(std::lround(width * 0.58)), y, 5 * l.side + 4 * l.gap, l.side};
    l.counter = {static_cast<int>(std::lround(width * 0.72)), static_cast<int>(std::lround(height * 0.1)), 90, 40};
    return l;
}

inline const cv::Scalar INK(200, 200, 200);
inline const cv::Scalar ICON(30, 30, 50);

// One tile of `side` pixels, RGB.
inline cv::Mat tile(Look look, int side, double remaining = 0) {
    switch (look) {
        case Look::Empty:
            return cv::Mat(side, side, CV_8UC3, cv::Scalar(0, 0, 0));
        case Look::Ready: {
            cv::Mat t(side, side, CV_8UC3, cv::Scalar(255, 140, 0));
            cv::circle(t, {side / 2, side / 2}, side / 4, cv::Scalar(255, 220, 120), -1);
            return t;
        }
        case Look::Cooldown: {
            cv::Mat t(side, side, CV_8UC3, ICON);
            const int whole = static_cast<int>(std::ceil(remaining));
            const std::string text = std::to_string(std::max(1, whole));
            cv::putText(t, text, cv::Point(side / 5, side * 2 / 3), cv::FONT_HERSHEY_SIMPLEX, side / 80.0, INK,
                        std::max(2, side / 27), cv::LINE_8);
            return t;
        }
        case Look::Zero: {
            // "0.0": two rings and a dot on their bottom line, in the cooldown number's band.
            cv::Mat t(side, side, CV_8UC3, ICON);
            const double k = side / 55.0;
            auto px = [&](double v) { return static_cast<int>(std::lround(v * k)); };
            for (double left : {12.0, 27.0}) {
                t(cv::Rect(px(left), px(20), px(8), px(12))).setTo(INK);
                t(cv::Rect(px(left + 2), px(22), px(8) - 2 * px(2), px(12) - 2 * px(2))).setTo(ICON);
            }
            t(cv::Rect(px(22), px(29), px(3), px(3))).setTo(INK);
            return t;
        }
    }
    return {};
}

inline constexpr int COUNTER_FULL = 6;
inline constexpr double COUNTER_STEP = 0.5;  // seconds per point

// The counter's picture, RGB: light text on a dark panel.
inline cv::Mat counter_picture(int value) {
    cv::Mat c(40, 90, CV_8UC3, cv::Scalar(20, 20, 20));
    cv::putText(c, std::to_string(value) + "/" + std::to_string(COUNTER_FULL), {8, 30}, cv::FONT_HERSHEY_SIMPLEX, 0.9,
                cv::Scalar(240, 240, 240), 2);
    return c;
}

class Game {
public:
    explicit Game(std::vector<SlotConfig> slots = default_slots()) : slots_(std::move(slots)) {
        for (const auto& s : slots_) state_[s.name] = {s.first, 0, {}};
    }

    Look look(const std::string& name, double t, double* remaining = nullptr) const {
        const SlotConfig& c = config(name);
        const State& s = state_.at(name);
        if (c.cooldown <= 0) return Look::Empty;
        if (t < s.cooldown_until) {
            if (remaining) *remaining = s.cooldown_until - t;
            return Look::Cooldown;
        }
        if (t < s.zero_until) return Look::Zero;
        return Look::Ready;
    }

    // The frame drawn at `t` is now on the screen.
    void frame_shown(double drawn_at, double shown_at) {
        for (const auto& c : slots_) {
            State& s = state_[c.name];
            const bool ready = look(c.name, drawn_at) == Look::Ready;
            if (ready && !s.ready_shown) s.ready_shown = shown_at;
            if (!ready) s.ready_shown.reset();
        }
    }

    int counter(double t) const {
        return std::min(COUNTER_FULL, static_cast<int>(std::floor((t - spent_at_) / COUNTER_STEP)));
    }

    void key(int scan, bool down, double t) {
        const std::string name = scan == 29 ? std::string("ctrl") : slot_name(scan);
        if (name.empty()) return;
        record(name, down, t);
        if (down && name == "ctrl") {
            ctrl_.push_back({{"t", t}, {"counter", counter(t)}});
            spent_at_ = t;
        }
        if (!down || name == "ctrl") return;
        const SlotConfig& c = config(name);
        State& s = state_[name];
        const Look l = look(name, t);
        nlohmann::json press = {{"k", name}, {"t", t}, {"look", look_name(l)}};
        if (l == Look::Ready && s.ready_shown) press["latency"] = t - *s.ready_shown;
        presses_.push_back(press);
        if (l == Look::Ready || l == Look::Zero) {
            s.cooldown_until = t + c.cooldown;
            s.zero_until = s.cooldown_until + c.zero;
            s.ready_shown.reset();
        }
    }

    void button(bool down, double t) { record("lmb", down, t); }
    void focus(bool in, double t) { focus_.push_back({{"in", in}, {"t", t}}); }

    nlohmann::json score(double t) const {
        nlohmann::json held = nlohmann::json::array();
        for (const auto& k : held_) held.push_back(k);
        return {{"t", t}, {"presses", presses_}, {"events", events_}, {"held", held},
                {"downs", downs_}, {"ups", ups_}, {"focus", focus_}, {"ctrl", ctrl_}};
    }

    const std::vector<SlotConfig>& slots() const { return slots_; }

private:
    struct State {
        double cooldown_until;
        double zero_until;
        std::optional<double> ready_shown;
    };

    static const char* look_name(Look l) {
        switch (l) {
            case Look::Empty: return "empty";
            case Look::Ready: return "ready";
            case Look::Cooldown: return "cooldown";
            case Look::Zero: return "zero";
        }
        return "?";
    }
    std::string slot_name(int scan) const {
        for (const auto& c : slots_)
            if (c.scan == scan) return c.name;
        return "";
    }
    const SlotConfig& config(const std::string& name) const {
        for (const auto& c : slots_)
            if (c.name == name) return c;
        return slots_.front();
    }
    void record(const std::string& name, bool down, double t) {
        events_.push_back({{"k", name}, {"d", down}, {"t", t}});
        if (down) {
            downs_[name] = downs_.value(name, 0) + 1;
            held_.insert(name);
        } else {
            ups_[name] = ups_.value(name, 0) + 1;
            held_.erase(name);
        }
    }

    std::vector<SlotConfig> slots_;
    std::map<std::string, State> state_;
    nlohmann::json presses_ = nlohmann::json::array();
    nlohmann::json events_ = nlohmann::json::array();
    nlohmann::json focus_ = nlohmann::json::array();
    nlohmann::json ctrl_ = nlohmann::json::array();  // each Ctrl press and the counter then
    double spent_at_ = 0;
    nlohmann::json downs_ = nlohmann::json::object();
    nlohmann::json ups_ = nlohmann::json::object();
    std::set<std::string> held_;
};

// The two rows of the game at `t`, drawn into `frame` (RGB, window-sized) at their places.
inline void draw_rows(const Game& g, const Layout& l, double t, cv::Mat& frame) {
    std::size_t i = 0;
    for (const auto& c : g.slots()) {
        const bool a = i < 6;
        const int at = static_cast<int>(a ? i : i - 6);
        const cv::Rect& row = a ? l.row_a : l.row_b;
        double remaining = 0;
        const Look look = g.look(c.name, t, &remaining);
        tile(look, l.side, remaining).copyTo(frame(cv::Rect(row.x + at * (l.side + l.gap), row.y, l.side, l.side)));
        ++i;
    }
}

}  // namespace skill_game
