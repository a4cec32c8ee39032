// The preset row's commands and the preset file dialogs, through the tab and scripted dialogs.
#include <fstream>

#include <gtest/gtest.h>

#include "app_version/version.h"
#include "skill_core/vocabulary.h"
#include "skill_macro/skill_fixture.h"
#include "skill_presets/preset_file.h"

namespace {

namespace fs = std::filesystem;
using core::Json;
using skill_core::Group;
using skill_core::Slot;
using skill_macro::PresetPlace;
using tk::FakeDialogs;

// Runs the preset commands directly on a tab built by remake() and compares the status line, the
// four places, the form and the stored settings file. Dialog answers are queued before the command
// that uses them; all_answered() at the end of a test shows that each queued answer was taken, and
// last_asked() shows what the user was asked. Files for import come from preset_file(), which
// makes the text, and put(), which writes it into the test's folder. Places are often assigned
// straight into the tab, so a test can start from any mix of filled and empty ones.
const Json Q_ON = Json::parse(R"({"slots": {"Q": [1, true]}})");

// The name goes through dump(), so quotes in it are escaped, while the data is pasted in as raw
// JSON text. The pair {"bad", "{}"} therefore gives {"name": "bad", "data": {}}, which lets a test
// write a preset the reader should not accept.
std::string preset_file(const std::vector<std::pair<std::string, std::string>>& presets) {
    std::string list;
    for (const auto& [name, data] : presets) {
        if (!list.empty()) list += ", ";
        list += "{\"name\": " + Json(name).dump() + ", \"data\": " + data + "}";
    }
    return R"({"format": "pelq-skill-preset", "version": 1, "presets": [)" + list + "]}";
}

class PresetTest : public SkillTest {
protected:
    // Binary mode keeps the bytes as given, without line end translation. The temporary stream
    // closes at the end of its statement, so the file is complete before its path is returned. A
    // file of the same name is replaced.
    fs::path put(const std::string& name, const std::string& bytes) {
        fs::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    // Call it only after a dialog was asked, since back() needs a non-empty log.
    const FakeDialogs::Asked& last_asked() const { return dialogs.asked().back(); }
};

TEST_F(PresetTest, SavingNamesThePlaceAndRefusesOnlyARenameOntoAnotherPlacesName) {
    auto& tab = remake();
    tab.orders[Slot::Q].set("2");
    // The index counts from 0 and the shown number from 1, so index 2 is place 3. No name was
    // typed, so the place gets the default name made from that number.
    tab.preset_index = 2;
    tab.preset_save();
    EXPECT_EQ(tab.status.get(), "บันทึกพรีเซ็ต 3 \"พรีเซ็ต 3\" แล้ว");
    EXPECT_EQ(tab.preset_name.get(), "พรีเซ็ต 3");
    EXPECT_EQ(tab.preset_pick.get(), "3 · พรีเซ็ต 3");
    ASSERT_TRUE(tab.presets[2]);
    // The text "2" is stored as a number, paired with the priority box, which is still off.
    EXPECT_EQ(tab.presets[2]->data["slots"]["Q"], Json::parse("[2, false]"));
    EXPECT_NE(stored()->find(R"("presets": [null, null, {"name": "\u0e1e)"), std::string::npos);

    tab.preset_index = 0;
    // Spaces at the ends are dropped and runs inside the name shrink to one, so names that differ
    // only in spacing count as the same.
    tab.preset_name.set("  two   words  ");
    tab.preset_save();
    EXPECT_EQ(tab.presets[0]->name, "two words");

    // Place 1 "two words", place 3 "พรีเซ็ต 3": renaming place 3 onto place 1's name is refused.
    tab.preset_index = 2;
    tab.preset_name.set("two words");
    tab.preset_save();
    EXPECT_EQ(tab.status.get(), "มีพรีเซ็ตชื่อ \"two words\" อยู่แล้ว ตั้งชื่ออื่น");
    EXPECT_EQ(tab.presets[2]->name, "พรีเซ็ต 3");
    // Into an empty place the same name is taken.
    tab.preset_index = 1;
    // The name field still holds "two words" from the refused save, so places 1 and 2 now share a
    // name.
    tab.preset_save();
    EXPECT_EQ(tab.presets[1]->name, "two words");

    // A form with a value that is not a number must be refused before the place is touched, which
    // is why place 4 is still empty below.
    tab.holds[Slot::R].set("x");
    tab.preset_index = 3;
    tab.preset_save();
    EXPECT_EQ(tab.status.get(), "บันทึกพรีเซ็ตไม่ได้: เวลากดช่อง R ต้องเป็นตัวเลข");
    EXPECT_FALSE(tab.presets[3]);
}

TEST_F(PresetTest, LoadingAPlaceStopsPutsItOnTheFormAndKeepsTheBarAreas) {
    auto& tab = remake();
    // Loading an empty place gives a hint and nothing else.
    tab.preset_load();
    EXPECT_EQ(tab.status.get(), "พรีเซ็ต 1 ยังว่าง · ตั้งค่าแล้วกดบันทึกพรีเซ็ต");

    // The bar area belongs to the tab and not to a preset, so it is set here to show that loading
    // leaves both the area and its label alone.
    tab.rois[Group::A] = core::Area{0.1, 0.8, 0.5, 0.05};
    tab.roi_text[Group::A].set("เลือกแล้ว");
    tab.presets[1] = PresetPlace{"farm", Json::parse(R"({"slots": {"Q": [4, true]}, "gap": 1.5})")};
    tab.preset_index = 1;
    // Set by hand, as no real run is needed to show that loading stops one.
    tab.running = true;
    tab.preset_load();
    EXPECT_FALSE(tab.running);
    EXPECT_EQ(tab.orders[Slot::Q].get(), "4");
    EXPECT_EQ(tab.gap.get(), "1.5");
    EXPECT_EQ(tab.rois.size(), 1u);
    EXPECT_EQ(tab.roi_text[Group::A].get(), "เลือกแล้ว");
    EXPECT_EQ(tab.status.get(), "โหลดพรีเซ็ต 2 \"farm\" แล้ว (กรอบแถบสกิลไม่เปลี่ยน)");
    // Loading also saves the settings, so the loaded gap is in the file without a separate save.
    EXPECT_NE(stored()->find(R"("gap": 1.5)"), std::string::npos);
}

TEST_F(PresetTest, DeletingAsksFirstAndChoosingChangesOnlyTheSelection) {
    auto& tab = remake();
    // An empty place is answered by the status alone. No answer is queued, and none may be needed.
    tab.preset_delete();
    EXPECT_EQ(tab.status.get(), "พรีเซ็ตนี้ว่างอยู่แล้ว");
    EXPECT_TRUE(dialogs.asked().empty());

    tab.presets[0] = PresetPlace{"A", Q_ON};
    tab.presets[1] = PresetPlace{"B", Q_ON};
    // The places were assigned directly, so the list's labels are rebuilt before "2 · B" is picked
    // from it.
    tab.refresh_presets();
    const auto form = tab.form();
    tab.preset_pick.set("2 · B");
    tab.preset_selected();
    EXPECT_EQ(tab.preset_index, 1);
    EXPECT_EQ(tab.preset_name.get(), "B");
    tab.preset_name.set("typed, not saved");
    // Choosing the same place again brings back its stored name over what was typed.
    tab.preset_selected();
    EXPECT_EQ(tab.preset_name.get(), "B");
    EXPECT_EQ(tab.form(), form);
    // Choosing a place writes nothing; there is still no settings file at this point.
    EXPECT_FALSE(stored());

    const std::string status = tab.status.get();
    dialogs.answer_yes_no(false);
    tab.preset_delete();
    EXPECT_EQ(last_asked().kind, FakeDialogs::Kind::YesNo);
    EXPECT_EQ(last_asked().title, "พรีเซ็ตสกิล");
    EXPECT_EQ(last_asked().parent, tab.host.root.path());
    EXPECT_EQ(last_asked().message, "ลบพรีเซ็ต \"B\" ?\n(การตั้งค่าที่แสดงอยู่ตอนนี้ไม่ถูกลบ)");
    EXPECT_TRUE(tab.presets[1]);
    EXPECT_EQ(tab.status.get(), status);

    // After a yes the place becomes empty but stays selected, so the list shows "2 · (ว่าง)" and
    // the name field is cleared.
    dialogs.answer_yes_no(true);
    tab.preset_delete();
    EXPECT_FALSE(tab.presets[1]);
    EXPECT_EQ(tab.preset_pick.get(), "2 · (ว่าง)");
    EXPECT_EQ(tab.preset_name.get(), "");
    EXPECT_EQ(tab.status.get(), "ลบพรีเซ็ตแล้ว");
    EXPECT_NE(stored()->find(R"("presets": [{"name": "A", )"), std::string::npos);
    EXPECT_TRUE(dialogs.all_answered());
}

TEST_F(PresetTest, ExportWritesTheStoredPresetOverAnExistingFile) {
    auto& tab = remake();
    tab.preset_export();
    EXPECT_EQ(tab.status.get(), "พรีเซ็ตนี้ยังว่าง · บันทึกพรีเซ็ตก่อนแล้วจึงส่งออก");
    EXPECT_TRUE(dialogs.asked().empty());

    tab.presets[0] = PresetPlace{"a:b?", Q_ON};
    tab.orders[Slot::R].set("5");  // edited on screen after the place was saved
    tab.preset_name.set("typed");
    const fs::path out = put("out.json", "an older file");
    // A neighbour with a likely temporary name. Writing the export must not use or remove it.
    const fs::path beside = put("out.json.tmp", "the user's own");
    dialogs.answer_file(out);
    tab.preset_export();
    const FakeDialogs::Asked& asked = last_asked();
    EXPECT_EQ(asked.kind, FakeDialogs::Kind::Save);
    EXPECT_EQ(asked.parent, tab.host.root.path());
    EXPECT_EQ(asked.title, "ส่งออกพรีเซ็ต");
    EXPECT_EQ(asked.request.default_extension, ".json");
    // Characters that Windows forbids in file names become "_", so "a:b?" is offered as
    // "a_b_.json". The name inside the file stays "a:b?".
    EXPECT_EQ(asked.request.initial_file, "a_b_.json");
    EXPECT_EQ(asked.request.types, (std::vector<std::pair<std::string, std::string>>{
                                       {"พรีเซ็ตสกิล Pelq", "*.json"}, {"ทุกไฟล์", "*.*"}}));
    EXPECT_FALSE(asked.request.initial_dir);
    const Json item = {{"name", "a:b?"}, {"data", Q_ON}};
    // The expected text is built from the stored name and data, so the edited order of R and the
    // typed name must not reach the file.
    EXPECT_EQ(core::read_file(out),
              skill_presets::export_text(item, app_version::VERSION));
    EXPECT_EQ(core::read_file(beside), "the user's own");
    EXPECT_EQ(tab.status.get(),
              "ส่งออกพรีเซ็ต \"a:b?\" เป็นไฟล์แล้ว · ส่งไฟล์นี้ให้เพื่อน แล้วให้เพื่อนกด \"นำเข้าไฟล์…\"");

    // Cancelled: nothing changes.
    tab.status.set("before");
    dialogs.answer_file(std::nullopt);
    tab.preset_export();
    EXPECT_EQ(tab.status.get(), "before");

    // A path the system refuses: the reason is shown and the old file stays whole.
    dialogs.answer_file(out / "inside-a-file.json");
    // The chosen path lies below out.json, which is a regular file, so the system reports "not a
    // directory".
    tab.preset_export();
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(tab.status.get().rfind("ส่งออกไม่ได้: ", 0), 0u);
    EXPECT_NE(tab.status.get().find(std::make_error_code(std::errc::not_a_directory).message()), std::string::npos);

    // A preset that cannot be written is refused before any dialog.
    tab.presets[0] = PresetPlace{"off", Json::parse(R"({"slots": {"Q": [0, true]}})")};
    // The count is taken first because earlier exports in this test already asked dialogs. Order 0
    // turns a slot off, so this preset has no slot in use.
    const std::size_t asked_before = dialogs.asked().size();
    tab.preset_export();
    EXPECT_EQ(tab.status.get(), "ส่งออกไม่ได้: พรีเซ็ตนี้ไม่มีช่องสกิลที่เปิดใช้เลย (ลำดับเป็น 0 ทุกช่อง)");
    EXPECT_EQ(dialogs.asked().size(), asked_before);
    EXPECT_TRUE(dialogs.all_answered());
}

TEST_F(PresetTest, ImportRefusesWhatItCannotReadAndChangesNothing) {
    auto& tab = remake();
    tab.status.set("before");
    dialogs.answer_file(std::nullopt);
    tab.preset_import();
    EXPECT_EQ(last_asked().kind, FakeDialogs::Kind::Open);
    EXPECT_EQ(last_asked().title, "นำเข้าพรีเซ็ต");
    EXPECT_EQ(last_asked().parent, tab.host.root.path());
    EXPECT_EQ(last_asked().request.types.size(), 2u);
    EXPECT_EQ(tab.status.get(), "before");

    dialogs.answer_file(dir / "missing.json");
    tab.preset_import();
    EXPECT_EQ(tab.status.get(), "นำเข้าไม่ได้: เปิดไฟล์ไม่ได้ (" +
                                    std::make_error_code(std::errc::no_such_file_or_directory).message() + ")");

    // 5 MB: only the first 300,001 bytes are read, which the reader refuses as too large.
    std::string big = preset_file({{"x", Q_ON.dump()}});
    // The padding is spaces after valid JSON, so size is the only reason to refuse this file.
    big.resize(5'000'000, ' ');
    dialogs.answer_file(put("big.json", big));
    tab.preset_import();
    EXPECT_EQ(tab.status.get(), "นำเข้าไม่ได้: ไฟล์ใหญ่เกินไปสำหรับไฟล์พรีเซ็ต (เกิน 300 KB)");

    dialogs.answer_file(put("bad.json", "{\"format\": \"other\"}"));
    tab.preset_import();
    EXPECT_EQ(tab.status.get(), "นำเข้าไม่ได้: ไม่ใช่ไฟล์พรีเซ็ตสกิลของ Pelq Fishing");

    dialogs.answer_file(put("two.json", preset_file({{"x", Q_ON.dump()}})));
    // The file is good and the user says no, so the checks below show that places, selection and
    // settings file are untouched.
    dialogs.answer_yes_no(false);
    tab.preset_import();
    EXPECT_EQ(tab.status.get(), "ยกเลิกการนำเข้าพรีเซ็ต");
    for (const auto& place : tab.presets) EXPECT_FALSE(place);
    EXPECT_EQ(tab.preset_index, 0);
    EXPECT_FALSE(stored());
    EXPECT_TRUE(dialogs.all_answered());
}

TEST_F(PresetTest, ImportFillsEmptyPlacesSelectedFirstWithUniqueNames) {
    auto& tab = remake();
    tab.presets[1] = PresetPlace{"farm", Q_ON};
    tab.presets[3] = PresetPlace{"boss", Q_ON};
    // Places 2 and 4 are taken and place 3 is selected. The selected empty place is filled first,
    // then the other empty one: "farm" goes to 3 and "new" to 1. "later" finds no room, and "bad"
    // has no usable data.
    tab.preset_index = 2;
    const std::string with_area =
        R"({"slots": {"Q": [1, false]}, "extra": {"Q": {"ctrl": {"mode": "summon", "roi": [0.5, 0.5, 0.1, 0.1]}}}})";
    dialogs.answer_file(put("three.json", preset_file({{"farm", with_area}, {"new", Q_ON.dump()},
                                                       {"later", Q_ON.dump()}, {"bad", "{}"}})));
    dialogs.answer_yes_no(true);
    tab.preset_import();

    const std::string question = last_asked().message;
    // The question shows the name as it is in the file. The place gets "farm (2)", because place 2
    // already holds "farm".
    EXPECT_EQ(question.rfind("นำเข้าพรีเซ็ต 2 ชุดจากไฟล์:\n• \"farm\" → พรีเซ็ต 3\n", 0), 0u) << question;
    EXPECT_NE(question.find("\n• \"new\" → พรีเซ็ต 1\n"), std::string::npos) << question;
    EXPECT_EQ(tab.presets[2]->name, "farm (2)");
    EXPECT_EQ(tab.presets[0]->name, "new");
    EXPECT_EQ(tab.preset_index, 2);
    EXPECT_EQ(tab.preset_name.get(), "farm (2)");
    // The note about areas appears because "farm" carries an area for its Left Ctrl step, measured
    // on another screen.
    EXPECT_EQ(tab.status.get(),
              "นำเข้าพรีเซ็ตแล้ว 2 ชุด (ยังไม่ได้ใช้ · กด \"โหลด\") · พื้นที่/ภาพของตัวนับหรือป้อม-โทเทมมาจากจอของเพื่อน "
              "ถ้าขนาดเกมไม่เท่ากันให้ลากกรอบและจำภาพใหม่ที่ปุ่ม Left Ctrl · ข้ามพรีเซ็ตที่ใช้ไม่ได้ 1 ชุด");
    const auto file = skill_macro::read_settings_file(config());
    ASSERT_TRUE(file.record);
    EXPECT_EQ(file.record->at("preset_index"), 2);
    EXPECT_EQ(file.record->at("presets")[2]["name"], "farm (2)");
    EXPECT_EQ(tab.form(), skill_macro::Form{});  // nothing is applied until "โหลด"

    // All four filled: the first preset alone replaces the selected place, which may keep its name.
    tab.preset_index = 1;
    // "farm" can stay as it is here, since the only place with that name is the one being
    // replaced. "more" is left out.
    dialogs.answer_file(put("one.json", preset_file({{"farm", Q_ON.dump()}, {"more", Q_ON.dump()}})));
    dialogs.answer_yes_no(true);
    tab.preset_import();
    const std::string replace = last_asked().message;
    EXPECT_NE(replace.find("• \"farm\" → พรีเซ็ต 2\n"), std::string::npos) << replace;
    EXPECT_NE(replace.find("\n\nพรีเซ็ต 2 \"farm\" เดิมจะถูกแทนที่\n\nการตั้งค่าที่แสดงอยู่ตอนนี้ไม่เปลี่ยน"), std::string::npos)
        << replace;
    EXPECT_EQ(tab.presets[1]->name, "farm");
    EXPECT_EQ(tab.status.get(), "นำเข้าพรีเซ็ตแล้ว 1 ชุด (ยังไม่ได้ใช้ · กด \"โหลด\")");
    EXPECT_TRUE(dialogs.all_answered());
}

}  // namespace
