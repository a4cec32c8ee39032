// The report window: what it refuses, what it sends, and what it shows for each answer.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_theme/gui_fixture.h"
#include "core/user_error.h"
#include "service_client/feedback_window.h"

namespace {

using service_client::FeedbackWindow;

// A sender the test answers: it records the text and returns what the test chose.
struct Scripted {
    std::mutex mutex;
    std::condition_variable released;
    std::vector<std::string> sent;
    // While true, a call of the sender records its text and then blocks, which keeps a send in
    // flight for as long as a test needs.
    bool hold = false;
    core::Json answer = {{"ok", true}};
    // When not empty, it is thrown as a UserError and answer is not used.
    std::string fail;

    service_client::FeedbackSender sender() {
        return [this](const std::string& text) {
            std::unique_lock<std::mutex> lock(mutex);
            // Recording comes before the wait, so count() tells a test that the send has reached
            // the sender although it has not returned.
            sent.push_back(text);
            // Waiting gives up the mutex, so count() and release() can lock it meanwhile. The
            // predicate covers spurious wake-ups and a hold that was already lifted.
            released.wait(lock, [&] { return !hold; });
            if (!fail.empty()) throw core::UserError(fail);
            return answer;
        };
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return sent.size();
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            hold = false;
        }
        // Notified after the lock is dropped, so the woken sender can take the mutex at once.
        released.notify_all();
    }
};

class FeedbackWindowTest : public GuiTest {
protected:
    std::shared_ptr<FeedbackWindow> open(const std::string& prefill = "") {
        return FeedbackWindow::open(top, prefill, script.sender());
    }
    void type(FeedbackWindow& w, const std::string& text) {
        w.message.call({"delete", "1.0", "end"});
        w.message.call({"insert", "1.0", text});
    }
    std::string state(FeedbackWindow& w) { return w.button.cget("-state").str(); }
    Scripted script;
};

TEST_F(FeedbackWindowTest, TheWindowAndItsPrefill) {
    auto empty = open();
    EXPECT_EQ(str({"wm", "title", empty->window.path()}), "ส่งรายงานให้แอดมิน");
    // A Tk text widget keeps a newline of its own at the end, so reading up to "end" returns one
    // more than was inserted.
    EXPECT_EQ(empty->message.call({"get", "1.0", "end"}).str(), "\n");
    auto filled = open("บรรทัดแรก\nบรรทัดสอง");
    EXPECT_EQ(filled->message.call({"get", "1.0", "end"}).str(), "บรรทัดแรก\nบรรทัดสอง\n");
    EXPECT_EQ(filled->button.cget("-text").str(), "ยืนยันส่งข้อความนี้");
}

TEST_F(FeedbackWindowTest, TextsOutsideOneTo4000CharactersAreRefusedUnsent) {
    auto w = open();
    std::string exactly;
    for (int i = 0; i < 1333; ++i) exactly += "น้ำ";  // three code points each
    // 1333 * 3 + 1 = 4000 code points, the longest text accepted. In UTF-8 that is 1333 * 9 + 1 =
    // 11998 bytes, so a limit counted in bytes would refuse it.
    exactly += "x";
    for (const std::string& text : {std::string(" \n\t \n"), exactly + "x"}) {
        type(*w, text);
        w->send();
        EXPECT_EQ(w->status.get(), "กรอกข้อความ 1–4000 ตัวอักษร");
        EXPECT_EQ(state(*w), "normal");
    }
    // Leaves time for a wrongly started send to reach the sender before the count is checked.
    pass(400);
    EXPECT_EQ(script.count(), 0u);

    // With the blanks around it the text has 4006 characters, so trimming has to come before
    // counting.
    type(*w, "\n  " + exactly + " \n\n");
    w->send();
    ASSERT_TRUE(wait_for([&] { return w->status.get() == "ส่งรายงานแล้ว"; }));
    EXPECT_EQ(script.sent.back(), exactly);
}

TEST_F(FeedbackWindowTest, OneSendAtATimeAndTheResultEnablesTheButtonAgain) {
    auto w = open("  สวัสดี\nครับ  ");
    // Set before send(), so the sender cannot finish before the test has looked at the disabled
    // button.
    script.hold = true;
    w->send();
    EXPECT_EQ(state(*w), "disabled");
    ASSERT_TRUE(wait_for([&] { return script.count() == 1; }));
    w->button.call({"invoke"});  // disabled: does nothing
    pass(400);
    EXPECT_EQ(script.count(), 1u);
    script.release();
    ASSERT_TRUE(wait_for([&] { return w->status.get() == "ส่งรายงานแล้ว"; }));
    EXPECT_EQ(state(*w), "normal");
    // Blanks are cut at both ends, while the line break inside stays.
    EXPECT_EQ(script.sent[0], "สวัสดี\nครับ");
    // The message stays; a second press sends it again.
    w->button.call({"invoke"});
    ASSERT_TRUE(wait_for([&] { return script.count() == 2; }));
}

TEST_F(FeedbackWindowTest, WhatEachAnswerShows) {
    struct Case {
        core::Json answer;
        std::string fail;
        std::string shown;
    };
    // The value of ok is judged by its truth, and a missing ok counts as false. An answer that is
    // not an object gets its own message. In the last row the sender throws, so the error's text
    // is shown and the answer plays no part.
    const std::vector<Case> cases = {
        {{{"ok", true}}, "", "ส่งรายงานแล้ว"},
        {{{"ok", false}}, "", "ส่งรายงานไม่ได้"},
        {{{"ok", 0}}, "", "ส่งรายงานไม่ได้"},
        {{{"ok", nullptr}}, "", "ส่งรายงานไม่ได้"},
        {{{"id", "x"}}, "", "ส่งรายงานไม่ได้"},
        {core::Json::array(), "", "คำตอบจากเซิร์ฟเวอร์ไม่ถูกต้อง"},
        {{}, "เซิร์ฟเวอร์ตอบ HTTP 500", "เซิร์ฟเวอร์ตอบ HTTP 500"},
    };
    auto w = open("ข้อความ");
    for (const Case& c : cases) {
        script.answer = c.answer;
        script.fail = c.fail;
        // Without this, the text left by the previous row would end the wait below at once.
        w->status.set("");
        w->send();
        ASSERT_TRUE(wait_for([&] { return !w->status.get().empty(); })) << c.shown;
        EXPECT_EQ(w->status.get(), c.shown);
        EXPECT_EQ(state(*w), "normal");
    }
}

TEST_F(FeedbackWindowTest, ClosingDuringASendShowsNothingAndStopsPolling) {
    std::weak_ptr<FeedbackWindow> weak;
    {
        auto w = open("ข้อความ");
        weak = w;
        script.hold = true;
        w->send();
        ASSERT_TRUE(wait_for([&] { return script.count() == 1; }));
        // Just the Tk window goes here, while the sender is still blocked. The test's own pointer
        // goes at the end of the scope, so the weak pointer then shows whether anything else still
        // owns the object.
        w->window.destroy();
    }
    script.release();
    // The next poll finds the window gone and lets its object go.
    ASSERT_TRUE(wait_for([&] { return weak.expired(); }));
}

}  // namespace
