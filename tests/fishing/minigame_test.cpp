// The minigame of the end-to-end test: what our vision reads in its pictures, and how it
// keeps the score.
#include <gtest/gtest.h>

#include "fishing/bar_search.h"
#include "fishing/minigame/draw.h"
#include "fishing/minigame/game.h"
#include "fishing/rail.h"
#include "key_prompts/badges.h"

namespace {

struct Size {
    int w, h;
};
const Size SIZES[] = {{1280, 720}, {1920, 1080}, {2560, 1440}};

// Drawing is tested through render_parts, which takes the positions directly, so the expected
// readings are known without a seed or a running game.
TEST(MinigameDrawing, VisionReadsRailBarFishMarkerAndBadges) {
    for (const auto s : SIZES) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const auto l = minigame::layout(s.w, s.h);
        const auto b = fishing::default_roi(0, 0, s.w, s.h);
        // The drawn strip must lie exactly where the player would look for it: 1280 x 720 gives x
        // 259, y 400, 763 x 35.
        EXPECT_EQ(l.strip, cv::Rect(b.x, b.y, b.width, b.height));

        for (const char letter : {'W', 'E', 'R'}) {
            const cv::Mat region = minigame::render_parts(l, true, 0.5, 0.55, true, letter);
            // The region stacks the badge band, three strip heights tall, on top of the strip
            // itself. With a strip of 35 rows the band is rows 0 to 104 and the strip 105 to 139.
            const cv::Mat strip = region.rowRange(3 * l.strip.height, 4 * l.strip.height);
            EXPECT_TRUE(fishing::track_visible(strip));
            const auto d = fishing::detect(strip);
            ASSERT_TRUE(d.bar && d.target);
            EXPECT_TRUE(d.checkpoint);
            const double bar_centre = d.bar->stats.x + d.bar->stats.width / 2.0;
            EXPECT_NEAR(bar_centre, 0.5 * l.strip.width, 2);
            // At 0.55 the fish lies inside the bar, which reaches about 0.094 to each side of 0.5,
            // so both must be found while they overlap.
            EXPECT_NEAR(d.target->centroid.cx, 0.55 * l.strip.width, 2);
            key_prompts::Diagnostic diag;
            const auto read = key_prompts::detect_prompt(region.rowRange(0, 3 * l.strip.height), l.strip.width, &diag);
            EXPECT_EQ(read, std::string(1, letter)) << diag.best_score << " " << diag.margin;
        }
        // The fish off the bar, no marker, no badge.
        const cv::Mat region = minigame::render_parts(l, true, 0.3, 0.7, false, std::nullopt);
        const cv::Mat strip = region.rowRange(3 * l.strip.height, 4 * l.strip.height);
        const auto d = fishing::detect(strip);
        ASSERT_TRUE(d.bar && d.target);
        EXPECT_FALSE(d.checkpoint);
        EXPECT_FALSE(key_prompts::detect_prompt(region.rowRange(0, 3 * l.strip.height), l.strip.width));
        // Between rounds nothing shows.
        const cv::Mat idle = minigame::render_parts(l, false, std::nullopt, std::nullopt, false, std::nullopt);
        EXPECT_FALSE(fishing::track_visible(idle.rowRange(3 * l.strip.height, 4 * l.strip.height)));

        // The wide search finds the bar in the whole client area.
        cv::Mat client(s.h, s.w, CV_8UC3, cv::Scalar(28, 30, 36));
        // Size and type match the target rectangle, so copyTo writes into client's own pixels
        // instead of allocating a new picture.
        region.copyTo(client(l.region));
        const auto found = fishing::locate_bar(client, s.w * 215.0 / 1920, s.h * 46.0 / 1080);
        ASSERT_TRUE(found);
        // The result is in client coordinates, hence the added strip.x: at 1280 x 720 the centre
        // is near 259 + 0.3 * 763, about 488.
        EXPECT_NEAR(found->x + found->width / 2.0, l.strip.x + 0.3 * l.strip.width, 2);
    }
}

// Set-1 scan codes, the form Game::key takes.
constexpr int A = 30, D = 32, SPACE = 57, E = 18;

// Plays with a perfect, instant player that holds the bar on the fish.
void autopilot(minigame::Game& g, double until, double& t) {
    // t belongs to the caller and ends at or just past until. Showing each frame at the moment it
    // was advanced leaves only the pilot's own delay in the latencies.
    for (; t < until; t += 0.01) {
        g.advance(t);
        g.frame_shown(t);
        const double err = g.fish_x() - g.bar_x();
        const bool a = g.held().count(A), d = g.held().count(D);
        // Pressing at 0.02 but releasing at 0.005 keeps the keys from chattering: D goes down at
        // 0.03, stays down at 0.01 and comes up at 0.004. The opposite key is released first, so A
        // and D are never held together.
        if (err > 0.02 && !d) {
            if (a) g.key(A, false, t);
            g.key(D, true, t);
        } else if (err < -0.02 && !a) {
            if (d) g.key(D, false, t);
            g.key(A, true, t);
        } else if (std::abs(err) <= 0.005) {
            if (a) g.key(A, false, t);
            if (d) g.key(D, false, t);
        }
    }
}

TEST(MinigameScore, ARoundStartsOnEAndScoresSteeringMarkersAndKeys) {
    minigame::Game g({7, 12.0, 1, 0.3});
    double t = 0;
    g.advance(1.0);
    EXPECT_FALSE(g.playing());
    g.key(E, true, 1.0);
    g.key(E, false, 1.05);
    // E at 1.0 plus the 0.3 s start delay puts the first frame at 1.3, and the 12 s round is over
    // before the pilot stops at 13.5.
    g.advance(1.31);
    EXPECT_TRUE(g.playing());
    t = 1.31;
    autopilot(g, 13.5, t);
    EXPECT_FALSE(g.playing());
    EXPECT_GT(g.inside_share(), 0.8);
    EXPECT_FALSE(g.latencies().empty());
    // The limit is two of the pilot's 0.01 s steps.
    for (const double l : g.latencies()) EXPECT_LT(l, 0.02);
    EXPECT_FALSE(g.checkpoints().empty());
    EXPECT_FALSE(g.badges().empty());
    EXPECT_EQ(g.stray_spaces(), 0);
    EXPECT_TRUE(g.held().empty());
    EXPECT_EQ(g.downs(), g.ups());

    // A Space during a marker counts for it; one outside every marker is stray.
    const auto& cp = g.checkpoints().front();
    // h is never steered, yet the test relies on its first marker coming at g's times. cp refers
    // into g's own list, so g must not be advanced while cp is in use.
    minigame::Game h({7, 12.0, 1, 0.3});
    h.key(E, true, 1.0);
    h.key(E, false, 1.05);
    h.advance(cp.start + 0.1);
    h.key(SPACE, true, cp.start + 0.1);
    h.key(SPACE, false, cp.start + 0.14);
    h.key(SPACE, true, cp.end + 0.5);
    h.key(SPACE, false, cp.end + 0.54);
    EXPECT_EQ(h.checkpoints().front().spaces, 1);
    EXPECT_EQ(h.stray_spaces(), 1);
    // A was never pressed in h, so this release has no key-down to match.
    h.key(A, false, cp.end + 0.6);
    EXPECT_EQ(h.unmatched_ups(), 1);
}

TEST(MinigameScore, TheSameSeedPlaysTheSame) {
    minigame::Game a({42, 10.0, 1, 0.3}), b({42, 10.0, 1, 0.3});
    for (auto* g : {&a, &b}) {
        g->key(E, true, 0.5);
        g->key(E, false, 0.55);
        // Each game gets its own clock, starting before the round does at 0.5 + 0.3 = 0.8.
        double t = 0.6;
        autopilot(*g, 11.0, t);
    }
    EXPECT_EQ(a.score_json(), b.score_json());
}

}  // namespace
