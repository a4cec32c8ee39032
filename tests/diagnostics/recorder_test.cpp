// The picture recorder on a fake clock: what it keeps, when it starts a report, what a report
// carries, and what its worker posts for each outcome.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "core/base64.h"
#include "diagnostics/recorder.h"
#include "recorder_fixture.h"

namespace {

using namespace recorder_test;
using diagnostics::Recorder;

// The pictures a quarter second apart, to a recorder of their own with consent: the index of
// the one that started a report (-1 when none did) and the report's reason.
std::pair<int, std::string> first_report(const std::vector<core::Json>& metas) {
    core::FakeClock own{1000.0, 1.7e9};
    auto s = std::make_shared<Sender>();
    Recorder r(s->fn(), own);
    r.consent(true);
    for (std::size_t i = 0; i < metas.size(); ++i) {
        // The clock moves before each picture but the first, so picture i is taken at 0.25 * i
        // seconds.
        if (i) own.advance(0.25);
        r.observe(picture(64, 32), metas[i]);
        // Nothing here calls trigger, so a pending report can only have been started by observe
        // itself.
        if (r.pending()) return {static_cast<int>(i), r.pending()->reason};
    }
    return {-1, ""};
}

class RecorderTest : public testing::Test {
protected:
    // The clock and the sender are declared before the recorder because its initializer uses them.
    // Members are destroyed in reverse order, so the recorder ends while both are still there.
    core::FakeClock clock{1000.0, 1.7e9};
    std::shared_ptr<Sender> sender = std::make_shared<Sender>();
    Recorder rec{sender->fn(), clock};

    // Leaves the test with consent given and no text waiting, so later drains show only what the
    // test caused.
    void on() {
        rec.consent(true);
        drain(rec);
    }
    // One picture `dt` seconds after the last.
    void frame(double dt, const core::Json& m = meta()) {
        clock.advance(dt);
        rec.observe(picture(), m);
    }
};

TEST_F(RecorderTest, WithoutConsentNothingIsKeptOrStarted) {
    rec.key(30, true);
    rec.observe(picture(), meta());
    // Even the manual trigger is refused without a text, as the empty drain below shows.
    EXPECT_FALSE(rec.trigger("manual"));
    EXPECT_TRUE(rec.frames().empty());
    EXPECT_TRUE(rec.events().empty());
    EXPECT_TRUE(drain(rec).empty());
}

// The fishing run grabs every round into one buffer and hands it over as it stands: what the
// recorder keeps must be its own, whether the picture is shrunk or fits as it is.
TEST_F(RecorderTest, AKeptPictureIsACopyOfItsOwn) {
    on();
    // The first size fits as it is and the second has to be shrunk. Shrinking makes new pixels
    // anyway, so the first is the one that would reveal a shared buffer.
    for (const cv::Size size : {cv::Size(763, 139), cv::Size(1144, 208)}) {
        cv::Mat grab = picture(size.width, size.height);
        // More than the quarter second between kept pictures, so the second size is not skipped.
        clock.advance(0.3);
        rec.observe(grab, meta());
        ASSERT_FALSE(rec.frames().empty());
        // Copying a cv::Mat shares its pixels, so a change made through the grab would show here.
        // The clone has pixels of its own and serves as the reference.
        const cv::Mat kept = rec.frames().back()->picture;
        const cv::Mat before = kept.clone();
        grab.setTo(cv::Scalar(0, 0, 0));  // the next round's grab into the same buffer
        EXPECT_EQ(cv::norm(kept, before, cv::NORM_INF), 0) << size;
    }
}

TEST_F(RecorderTest, PicturesAreKeptAtMostEveryQuarterSecondShrunkAndStamped) {
    on();
    // Pictures shrink to fit 960 by 480 with their shape kept. Here the height decides, 1920 * 480
    // / 1080 = 853.3, so 853; for 1144 by 208 the width decides, 208 * 960 / 1144 = 174.5, so 175.
    rec.observe(picture(1920, 1080), meta());
    // Too early to be kept, and it must not restart the gap, or the picture 0.01 later would be
    // skipped as well.
    frame(0.24);
    EXPECT_EQ(rec.frames().size(), 1u);
    frame(0.01);  // 0.25 after the kept one
    EXPECT_EQ(rec.frames().size(), 2u);
    const auto& first = *rec.frames().front();
    EXPECT_EQ(first.picture.cols, 853);
    EXPECT_EQ(first.picture.rows, 480);
    EXPECT_EQ(rec.frames().back()->picture.size(), cv::Size(960, 175));
    const auto& m = first.meta;
    // The order of the members matters as well as their names: the caller's own come first and the
    // recorder's three stamps after them.
    std::vector<std::string> keys;
    for (auto it = m.begin(); it != m.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"candidate_count", "label", "latched", "input_reason", "rail", "preview",
                                              "monotonic", "wall_time", "version"}));
    EXPECT_EQ(m["monotonic"], 1000.0);
    EXPECT_EQ(m["wall_time"], 1.7e9);
    EXPECT_EQ(m["version"], "3.4.2");

    // A meta that already names one of them keeps its place.
    core::Json own = {{"version", "old"}, {"rail", false}};
    frame(0.25, own);
    EXPECT_EQ(rec.frames().back()->meta.begin().key(), "version");
    // The place stays, but the recorder's value replaces the caller's.
    EXPECT_EQ(rec.frames().back()->meta["version"], "3.4.2");
}

TEST_F(RecorderTest, TheRingsDropTheirOldest) {
    on();
    // Nine pictures at 1000.25 to 1002.25 go into eight places, so the one at 1000.25 is dropped
    // and 1000.5 becomes the oldest.
    for (int i = 0; i < 9; ++i) frame(0.25);
    ASSERT_EQ(rec.frames().size(), 8u);
    EXPECT_DOUBLE_EQ(rec.frames().front()->meta["monotonic"].get<double>(), 1000.5);
    // 151 events for 150 places, so event 0 is dropped. Event 1 is now the oldest, at 1002.25 +
    // 0.002 and with the key up. Event 3, the refused one, moves to index 2.
    for (int i = 0; i < 151; ++i) {
        clock.advance(0.001);
        rec.key(i == 150 ? 42 : 30, i % 2 == 0, i != 3);
    }
    ASSERT_EQ(rec.events().size(), 150u);
    EXPECT_EQ(rec.events().front()["accepted_by_windows"], true);
    EXPECT_EQ(rec.events()[2]["accepted_by_windows"], false);  // the fourth event
    // A scan code without a name of its own is written as its number.
    EXPECT_EQ(rec.events().back()["key"], "42");
    EXPECT_EQ(core::dump(rec.events().front()), "{\"monotonic\": 1002.252, \"key\": \"A\", \"down\": false, \"accepted_by_windows\": true}");
}

TEST_F(RecorderTest, ManualReportsNeedAPictureAndSixtySecondsBetween) {
    on();
    EXPECT_FALSE(rec.trigger("manual"));
    // Only the manual request explains its refusal: the drain below finds one text for two refused
    // triggers.
    EXPECT_FALSE(rec.trigger("unreadable_prompt"));
    EXPECT_EQ(drain(rec), (std::vector<std::string>{diagnostics::NO_PICTURE_TEXT}));

    frame(0.25);
    EXPECT_TRUE(rec.trigger("manual"));
    EXPECT_FALSE(rec.trigger("manual"));  // one is collecting
    EXPECT_EQ(drain(rec), (std::vector<std::string>{diagnostics::COLLECTING_TEXT, diagnostics::SPACING_TEXT}));
    // Forces the hand-over at once, without waiting for the collecting second to pass.
    rec.flush(true);
    // The spacing counts from the last trigger: 59.9 seconds are refused and 60 are accepted.
    clock.advance(59.9);
    EXPECT_FALSE(rec.trigger("manual"));
    EXPECT_FALSE(rec.trigger("prompt_persisted_after_input"));
    clock.advance(0.1);
    EXPECT_TRUE(rec.trigger("manual"));
    const auto texts = drain(rec);
    // The worker may have posted its own outcome by now, so the text is counted and the whole list
    // is not compared.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), diagnostics::SPACING_TEXT), 1) << "only the manual refusal says so";
}

TEST_F(RecorderTest, UnreadableBadgesStartAReportAfterHalfASecond) {
    struct Case {
        const char* what;
        std::vector<core::Json> metas;  // at 0, 0.25, 0.5, ...
        int starts_at;                  // index of the picture that starts it, -1 none
    };
    // One candidate on the rail, but no letter read from it.
    const core::Json unread = meta(true, 1);
    // The stretch has to last half a second without a break, so pictures at 0, 0.25 and 0.5 start
    // a report at index 2. A letter read at index 1 moves the beginning to index 2, and index 4 is
    // then the first picture half a second later.
    const std::vector<Case> cases = {
        {"three unreadable pictures", {unread, unread, unread}, 2},
        {"a letter read in between", {unread, meta(true, 1, "W"), unread, unread}, -1},
        {"a letter read, then three unreadable", {unread, meta(true, 1, "W"), unread, unread, unread}, 4},
        {"a preview picture in between", {unread, meta(true, 1, nullptr, nullptr, true), unread, unread}, -1},
        {"no rail in between", {unread, meta(false), unread, unread}, -1},
        {"an empty label counts as none", {meta(true, 2, ""), meta(true, 2, ""), meta(true, 2, "")}, 2},
        {"no candidates", {meta(true, 0), meta(true, 0), meta(true, 0)}, -1},
    };
    for (const Case& c : cases) {
        const auto [started, reason] = first_report(c.metas);
        EXPECT_EQ(started, c.starts_at) << c.what;
        // Without a report the reason is empty, so it is compared only where one started.
        if (started >= 0) {
            EXPECT_EQ(reason, "unreadable_prompt") << c.what;
        }
    }
}

TEST_F(RecorderTest, ALetterStillReadAfterItsKeyStartsAReportAfterThreeQuarters) {
    struct Case {
        const char* what;
        std::vector<core::Json> metas;
        int starts_at;
    };
    // The letter read and the letter already pressed are the same, which is what a prompt
    // outliving its key looks like.
    const core::Json w = meta(true, 1, "W", "W");
    // Four pictures span 0.75 seconds, so index 3 starts the report. With "E" in the middle, the
    // last two "W" pictures span only 0.25.
    const std::vector<Case> cases = {
        {"four pictures of the pressed letter", {w, w, w, w}, 3},
        {"another pressed letter restarts", {w, w, meta(true, 1, "E", "E"), w, w}, -1},
        {"a letter not yet pressed", {meta(true, 1, "W", nullptr), meta(true, 1, "W", nullptr), meta(true, 1, "W", nullptr),
                                      meta(true, 1, "W", nullptr)}, -1},
    };
    for (const Case& c : cases) {
        const auto [started, reason] = first_report(c.metas);
        EXPECT_EQ(started, c.starts_at) << c.what;
        if (started >= 0) {
            EXPECT_EQ(reason, "prompt_persisted_after_input") << c.what;
        }
    }
    // A different letter at t + 0.5, itself pressed, restarts the stretch from there.
    core::FakeClock own{1000.0, 1.7e9};
    auto s = std::make_shared<Sender>();
    Recorder r(s->fn(), own);
    r.consent(true);
    const core::Json e = meta(true, 1, "E", "E");
    for (const core::Json& m : {w, w, e, e, e, e}) {
        r.observe(picture(64, 32), m);
        // Stops before the clock moves on, so the report stays as the picture that started it left
        // it.
        if (r.pending()) break;
        own.advance(0.25);
    }
    ASSERT_TRUE(r.pending());
    // "E" first appears at 1000.5, and 0.75 later is 1001.25. Counting from the first "W" would
    // have given 1000.75.
    EXPECT_DOUBLE_EQ(r.pending()->trigger_monotonic, 1001.25);
}

TEST_F(RecorderTest, AReportCollectsForOneSecondAndHoldsAtMostTwelvePictures) {
    on();
    for (int i = 0; i < 8; ++i) frame(0.25);
    ASSERT_TRUE(rec.trigger("manual"));
    // A report opens with the pictures already in the ring, so it also shows what led up to the
    // trigger.
    EXPECT_EQ(rec.pending()->frames.size(), 8u);
    frame(0.25);
    frame(0.25);
    frame(0.25);
    EXPECT_EQ(rec.pending()->frames.size(), 11u);
    // Faster pictures than the clock allows in a real round, to fill it: still at most 12.
    clock.advance(0.2);
    // Without force, flush hands over only a report that is due; this one has collected for 0.95
    // seconds.
    rec.flush();
    ASSERT_TRUE(rec.pending()) << "not yet due";
    frame(0.05);  // exactly one second after the trigger: handed over by observe itself
    EXPECT_FALSE(rec.pending());
    ASSERT_TRUE(wait_until([&] { return sender->count() == 1; }));
    // Eight pictures from before the trigger and four after it make exactly twelve.
    EXPECT_EQ(sender->reports[0]["frames"].size(), 12u);
}

TEST_F(RecorderTest, TheKeyWindowStartsExactlyTwoAndAHalfSecondsBeforeTheTrigger) {
    on();
    clock.set(1000.0);
    rec.key(30, true);  // 1000.0000: 0.0001 s too early
    clock.set(1000.0001);
    rec.key(32, true);  // exactly trigger - 2.5
    // The trigger comes at 1002.5001, so the window opens at 1000.0001 and that edge belongs to
    // it.
    clock.set(1002.5001);
    // A trigger is refused while no picture is kept, so one is needed even though this test is
    // about keys.
    rec.observe(picture(), meta());
    ASSERT_TRUE(rec.trigger("manual"));
    clock.advance(0.5);
    // The keys are gathered at the hand-over and not at the trigger, so this later one is in the
    // report too.
    rec.key(57, true);  // after the trigger, before the hand-over
    rec.flush(true);
    ASSERT_TRUE(wait_until([&] { return sender->count() == 1; }));
    const core::Json& keys = sender->reports[0]["keys"];
    // Two keys beginning with "D" show that the press at 1000.0 was left out.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]["key"], "D");
    EXPECT_EQ(keys[1]["key"], "Space");
}

TEST_F(RecorderTest, FlushAndEndRound) {
    on();
    frame(0.25);
    rec.key(30, true);
    rec.end_round();  // nothing collecting: only the pictures go
    EXPECT_TRUE(rec.frames().empty());
    // Key events outlive the round; only the pictures are cleared.
    EXPECT_EQ(rec.events().size(), 1u);
    frame(0.25);
    // Under sixty seconds have passed on this clock, yet the trigger is accepted: the spacing
    // applies only after an earlier report.
    ASSERT_TRUE(clock.monotonic() - 60 < 1000 && rec.trigger("manual"));
    rec.flush();
    EXPECT_TRUE(rec.pending()) << "before the deadline nothing happens";
    // Ending the round hands over a collecting report at once, though its second is not up.
    rec.end_round();
    EXPECT_FALSE(rec.pending());
    ASSERT_TRUE(wait_until([&] { return sender->count() == 1; }));
    // The picture from the round before was cleared, so only the new one is in the report.
    EXPECT_EQ(sender->reports[0]["frames"].size(), 1u);
}

TEST_F(RecorderTest, TheImageReportsMembersInOrder) {
    on();
    frame(0.25);
    ASSERT_TRUE(rec.trigger("manual"));
    rec.flush(true);
    ASSERT_TRUE(wait_until([&] { return sender->count() == 1; }));
    const core::Json& r = sender->reports[0];
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    // JSON objects here keep insertion order, so this fixes the order of the members in the report
    // as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "consent", "reason", "captured_at", "trigger_monotonic", "version",
                                              "frames", "keys"}));
    EXPECT_EQ(r["schema"], 1);
    EXPECT_EQ(r["consent"], true);
    EXPECT_EQ(r["reason"], "manual");
    // Wall time and monotonic time are both taken at the trigger, 0.25 seconds after the clock's
    // start.
    EXPECT_EQ(r["captured_at"], 1.7e9 + 0.25);
    EXPECT_EQ(r["trigger_monotonic"], 1000.25);
    const core::Json& f = r["frames"][0];
    EXPECT_EQ(f.begin().key(), "jpeg");
    const auto jpeg = core::base64_decode(f["jpeg"].get<std::string>());
    ASSERT_TRUE(jpeg);
    const cv::Mat back = cv::imdecode(std::vector<unsigned char>(jpeg->begin(), jpeg->end()), cv::IMREAD_COLOR);
    ASSERT_EQ(back.size(), cv::Size(960, 175));
    // The picture is RGB (40, 120, 200); decoded as BGR it reads (200, 120, 40) give or take.
    const cv::Vec3b px = back.at<cv::Vec3b>(80, 480);
    // JPEG is lossy, hence the tolerance. It is far smaller than the gap between 200 and 40, so
    // swapped channels would still fail.
    EXPECT_NEAR(px[0], 200, 6);
    EXPECT_NEAR(px[2], 40, 6);
    // The ring keeps its pictures after a forced hand-over, so the sent meta can be compared with
    // the kept one.
    EXPECT_EQ(f["meta"], rec.frames().back()->meta);
    EXPECT_EQ(drain(rec).back(), "ส่งรายงานภาพแล้ว: 01234567");
}

TEST_F(RecorderTest, AFullQueueDropsTheThirdReportWithoutWaiting) {
    on();
    // Set before the first report, so the worker stops inside the sender and takes nothing more
    // from the queue.
    sender->hold = true;
    for (int i = 0; i < 3; ++i) {
        // Sixty seconds satisfy the spacing, so each trigger is accepted and only the queue can
        // turn a report away.
        frame(60);
        ASSERT_TRUE(rec.trigger("manual"));
        rec.flush(true);
        // The first report must have left the queue for the sender before the second comes. The
        // second then fills the only waiting place and the third finds it taken.
        if (i == 0) {
            ASSERT_TRUE(wait_until([&] { return sender->count() == 1; }));
        }
    }
    EXPECT_EQ(drain(rec).back(), diagnostics::QUEUE_FULL_TEXT);
    sender->release();
    // After the release the worker finishes the first report and sends the second; the third was
    // never queued.
    ASSERT_TRUE(wait_until([&] { return sender->count() == 2; }));
}

TEST_F(RecorderTest, AConsentChangeDropsWaitingReportsSilently) {
    // Turning consent off and on again is the harder case: a worker that looked only at the
    // present consent would send the waiting report after all.
    for (bool back_on : {false, true}) {
        core::FakeClock own{1000.0, 1.7e9};
        auto s = std::make_shared<Sender>();
        Recorder r(s->fn(), own);
        r.consent(true);
        s->hold = true;
        for (int i = 0; i < 2; ++i) {
            own.advance(60);
            r.observe(picture(64, 32), meta());
            ASSERT_TRUE(r.trigger("manual"));
            r.flush(true);
            // With the first report inside the sender, the second is certain to be the one waiting
            // when consent changes.
            if (i == 0) {
                ASSERT_TRUE(wait_until([&] { return s->count() == 1; }));
            }
        }
        // Removes the texts from the two triggers, so the next wait sees only what comes after the
        // consent change.
        drain(r);
        r.consent(false);
        if (back_on) r.consent(true);
        s->release();  // the first was inside the sender already: it goes all the same
        EXPECT_EQ(wait_texts(r, 1), (std::vector<std::string>{"ส่งรายงานภาพแล้ว: 01234567"}));
        // A later report goes through the same worker after the dropped one: once its text is
        // back, the dropped one was looked at, and never sent.
        r.consent(true);
        own.advance(60);
        r.observe(picture(64, 32), meta());
        ASSERT_TRUE(r.trigger("manual"));
        r.flush(true);
        // Two texts are awaited: the one that collecting has begun and then the outcome.
        EXPECT_EQ(wait_texts(r, 2).back(), "ส่งรายงานภาพแล้ว: 01234567");
        // Three reports were triggered and two arrived, so the waiting one was dropped.
        EXPECT_EQ(s->count(), 2u) << (back_on ? "off and on again" : "off");
    }
}

TEST_F(RecorderTest, WhatTheWorkerPostsForEachAnswer) {
    struct Case {
        core::Json answer;
        std::string fail;
        std::string posted;
    };
    const std::string failed = diagnostics::FAILED_TEXT;
    // Any true-like "ok" is accepted, 1 included, and an id is shown up to its first eight
    // characters. A false or missing "ok", or an answer that is no object, counts as unconfirmed.
    // A missing id has a text of its own, and a thrown error's message is passed on.
    const std::vector<Case> cases = {
        {{{"ok", true}, {"id", "abcdefghijkl"}}, "", "ส่งรายงานภาพแล้ว: abcdefgh"},
        {{{"ok", 1}, {"id", "abc"}}, "", "ส่งรายงานภาพแล้ว: abc"},
        {{{"ok", false}, {"id", "abc"}}, "", failed + "ไม่ได้รับการยืนยันจากเซิร์ฟเวอร์"},
        {{{"id", "abc"}}, "", failed + "ไม่ได้รับการยืนยันจากเซิร์ฟเวอร์"},
        {core::Json::array({1}), "", failed + "ไม่ได้รับการยืนยันจากเซิร์ฟเวอร์"},
        {{{"ok", true}}, "", failed + diagnostics::NO_ID_TEXT},
        {{}, "เซิร์ฟเวอร์ตอบ HTTP 500", failed + "เซิร์ฟเวอร์ตอบ HTTP 500"},
    };
    on();
    for (const Case& c : cases) {
        // Changed between reports only: the wait at the end of each round has seen the outcome, so
        // the worker has left the sender by then.
        sender->answer = c.answer;
        sender->fail = c.fail;
        frame(60);
        ASSERT_TRUE(rec.trigger("manual"));
        rec.flush(true);
        const auto texts = wait_texts(rec, 2);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1], c.posted);
    }
}

TEST_F(RecorderTest, AReportOverTheSizeLimitIsNeverSent) {
    // The same report with a longer text in its meta, sized to the limit and one byte past.
    auto run = [](std::size_t pad, const std::shared_ptr<Sender>& s) {
        core::FakeClock own{1000.0, 1.7e9};
        Recorder r(s->fn(), own);
        r.consent(true);
        core::Json m = meta();
        // Each "p" is one byte in the JSON, so the report grows by exactly the padding. Clock and
        // picture are the same in each run, so nothing else changes its size.
        m["pad"] = std::string(pad, 'p');
        r.observe(picture(64, 32), m);
        r.trigger("manual");
        r.flush(true);
        return wait_texts(r, 2).back();
    };
    auto probe = std::make_shared<Sender>();
    run(10, probe);
    ASSERT_EQ(probe->count(), 1u);
    const std::size_t base = diagnostics::report_bytes(probe->reports[0]);
    // A padding of 10 gave base bytes, so adding the distance from base to the limit lands exactly
    // on the limit. The subtraction is unsigned, so the probe has to be below the limit.
    const std::size_t fits = 10 + diagnostics::REPORT_BYTE_LIMIT - base;
    auto at_limit = std::make_shared<Sender>(), over = std::make_shared<Sender>();
    EXPECT_EQ(run(fits, at_limit), "ส่งรายงานภาพแล้ว: 01234567");
    EXPECT_EQ(diagnostics::report_bytes(at_limit->reports.at(0)), diagnostics::REPORT_BYTE_LIMIT);
    EXPECT_EQ(run(fits + 1, over), "ส่งรายงานภาพไม่สำเร็จ: ภาพรายงานใหญ่เกินขนาดที่กำหนด");
    // The size is checked before the sender is called, so the oversized report never reaches it.
    EXPECT_EQ(over->count(), 0u);
}

TEST_F(RecorderTest, ThirteenTextsKeepTheFirstTwelve) {
    // Texts go in without consent here. When the queue is full the newest is dropped, unlike the
    // picture and key rings, which drop their oldest.
    for (int i = 0; i < 13; ++i) rec.message("t" + std::to_string(i));
    const auto texts = drain(rec);
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts.back(), "t11");
}

TEST_F(RecorderTest, AnObserveThatFailsLeavesTheRecorderWorking) {
    on();
    // An empty picture cannot be processed. The exception reaches the caller, and the picture must
    // not enter the ring, as the count of one below shows.
    EXPECT_THROW(rec.observe(cv::Mat(), meta()), std::exception);
    frame(0.25);
    EXPECT_EQ(rec.frames().size(), 1u);
}

// The recorder's end waits for the report in hand (an encode cut off by the process's exit
// crashes the image library's own teardown) and drops the one still waiting.
TEST(RecorderEnd, WaitsForTheReportInHandAndDropsTheWaitingOne) {
    core::FakeClock own{1000.0, 1.7e9};
    auto sender = std::make_shared<Sender>();
    sender->hold = true;
    // Held by pointer so that the test can choose the moment the recorder ends.
    auto rec = std::make_unique<Recorder>(sender->fn(), own);
    rec->consent(true);
    rec->observe(picture(), meta());
    ASSERT_TRUE(rec->trigger("manual"));
    rec->flush(true);
    ASSERT_TRUE(wait_until([&] { return sender->count() == 1; })) << "the worker never reached the upload";
    // Lets the second trigger through the spacing; its report then waits in the queue behind the
    // held one.
    own.advance(60);
    rec->observe(picture(), meta());
    ASSERT_TRUE(rec->trigger("manual"));
    rec->flush(true);

    std::atomic<bool> ended{false};
    // The recorder's end blocks while the sender holds, and the release comes from this thread, so
    // ending it here would wait forever.
    std::thread end([&] {
        rec.reset();
        ended = true;
    });
    // While the upload holds, the end waits for it.
    const auto probe = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!ended && std::chrono::steady_clock::now() < probe) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Not fatal on purpose: returning from here would destroy a thread that is still joinable,
    // which terminates the process.
    EXPECT_FALSE(ended) << "the end did not wait for the report in hand";
    sender->release();
    end.join();
    // Read after the join, when the recorder is gone and can send nothing more.
    EXPECT_EQ(sender->count(), 1u) << "a report still waiting was sent after the end";
}

}  // namespace
