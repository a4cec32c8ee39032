/*
 * Checks two ways a dialog question gets its answer: from a queue filled beforehand in
 * tk::FakeDialogs, and from real boxes shown by tk::TkDialogs. A real box holds the test inside
 * the question until it is closed, so a timer has to be armed before the question is put. That
 * timer looks for the box by its widget path, notes its title, then presses its buttons from
 * inside the wait.
 */
#include "tk/dialogs.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tk/fake_dialogs.h"
#include "tk_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(FakeDialogs, AnswersInOrderAndRecordsEveryQuestion) {
    tk::FakeDialogs d;
    d.answer_yes_no(true);
    d.answer_yes_no(false);
    d.answer_file(fs::path("/tmp/a.json"));
    d.answer_file(std::nullopt);
    EXPECT_TRUE(d.ask_yes_no(".", "พรีเซ็ตสกิล", "ลบ?"));
    EXPECT_FALSE(d.ask_yes_no(".", "พรีเซ็ตสกิล", "นำเข้า?"));
    tk::FileRequest save{".", "ส่งออกพรีเซ็ต", {{"พรีเซ็ตสกิล Pelq", "*.json"}, {"ทุกไฟล์", "*.*"}}, ".json", "a.json", {}};
    EXPECT_EQ(d.save_file(save), fs::path("/tmp/a.json"));
    EXPECT_EQ(d.open_file({".", "นำเข้าพรีเซ็ต", {}, {}, {}, {}}), std::nullopt);
    d.show_info(".", "ตำแหน่งโปรแกรมใหม่", "/opt/new");
    EXPECT_TRUE(d.all_answered());

    // Five entries: two yes/no questions, save, open and the info box, which takes no answer yet
    // is recorded at index 4. ASSERT stops the test before the indexing below could run past the
    // end.
    ASSERT_EQ(d.asked().size(), 5u);
    EXPECT_EQ(d.asked()[1].message, "นำเข้า?");
    EXPECT_EQ(d.asked()[2].kind, tk::FakeDialogs::Kind::Save);
    EXPECT_EQ(d.asked()[2].request.initial_file, "a.json");
    EXPECT_EQ(d.asked()[4].kind, tk::FakeDialogs::Kind::Info);

    // A question the test did not expect fails it.
    EXPECT_THROW(d.ask_yes_no(".", "?", "?"), std::logic_error);
    EXPECT_THROW(d.open_file({}), std::logic_error);
}

// The real boxes, answered by pressing their buttons from a timer while they wait.
class TkDialogsTest : public TkTest {
protected:
    // Waits for the box to appear, checks it, then runs `answer` on it.
    tk::Timer answer_when(const std::string& window, std::function<void()> answer) {
        // The caller has to keep the returned timer: a dropped one is cancelled, and nobody would
        // then answer the box. The lambda copies `window` and `answer`, as it runs after this call
        // has returned.
        return in->after(20, [this, window, answer] { poll(window, answer); });
    }
    void poll(const std::string& window, const std::function<void()>& answer) {
        // `winfo viewable` raises a Tcl error for a window that is not there, so `exists` is asked
        // first.
        if (in->call({"winfo", "exists", window}).to_bool() && in->call({"winfo", "viewable", window}).to_bool()) {
            seen_title = in->call({"wm", "title", window}).str();
            answer();
            return;
        }
        poller = in->after(20, [this, window, answer] { poll(window, answer); });
    }
    tk::Timer poller;
    std::string seen_title;
};

TEST_F(TkDialogsTest, AYesNoBoxShowsItsTextAndGivesTheAnswer) {
    tk::TkDialogs dialogs(*in);
    // Parsed as a script, this title would run `exit` or fail on the open brace.
    const std::string title = "โปรแกรมปิดผิดปกติ [exit] $x {";
    const std::string box = top.path() + ".__tk__messagebox";
    for (const auto& [button, expected] : {std::pair{"yes", true}, std::pair{"no", false}}) {
        tk::Timer t = answer_when(box, [&, button = std::string(button)] {
            in->call({box + "." + button, "invoke"});
        });
        EXPECT_EQ(dialogs.ask_yes_no(top.path(), title, "ต้องการเปิดหน้าต่างไหม\nบรรทัดสอง"), expected) << button;
        EXPECT_EQ(seen_title, title);
    }
}

TEST_F(TkDialogsTest, AFileDialogGivesThePathOrNoneOnCancel) {
    tk::TkDialogs dialogs(*in);
    const fs::path dir = fs::temp_directory_path() / ("pelq-tk-" + in->unique_name("dialog") + "-" +
                                                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    const fs::path chosen = dir / fs::path(u8"พรีเซ็ต หนึ่ง.json");
    const std::string box = top.path() + ".__tk_filedialog";
    tk::FileRequest request{top.path(), "ส่งออกพรีเซ็ต", {{"พรีเซ็ตสกิล Pelq", "*.json"}, {"ทุกไฟล์", "*.*"}},
                            ".json", "x.json", dir};

    tk::Timer t = answer_when(box, [&] {
        const std::string entry = box + ".contents.f2.ent";
        // The entry is emptied first, or a proposed x.json would stay behind the inserted path.
        in->call({entry, "delete", 0, "end"});
        in->call({entry, "insert", 0, tk::Obj::path(chosen)});
        in->call({box + ".contents.f2.ok", "invoke"});
    });
    EXPECT_EQ(dialogs.save_file(request), chosen);
    EXPECT_EQ(seen_title, "ส่งออกพรีเซ็ต");

    tk::Timer c = answer_when(box, [&] { in->call({box + ".contents.f2.cancel", "invoke"}); });
    EXPECT_EQ(dialogs.open_file(request), std::nullopt);
    fs::remove_all(dir);
}

}  // namespace
