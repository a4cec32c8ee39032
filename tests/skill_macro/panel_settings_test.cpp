// The form, "skill-macro.json" and the preset places through the tab itself.
#include <gtest/gtest.h>

#include "skill_macro/form_settings.h"
#include "skill_macro/preset_places.h"
#include "skill_macro/settings_file.h"
#include "skill_macro/skill_fixture.h"

namespace {

using core::Json;
using skill_core::Group;
using skill_core::Slot;
using skill_macro::Form;
using skill_summon::HeaderRef;

// Checks what the tab reads from and writes to its settings file, mostly by comparing the whole
// stored text, so key order and number format count as well. A test either writes a file with
// store() and builds a tab on it, or fills a tab, saves, and builds another on the same folder.
// The cases cover a full round trip, the first save, files that cannot be used in whole or in
// part, an invalid form, a file that refuses writing, and the reset to defaults.
const std::string SAVED = "บันทึกการตั้งค่าสกิลแล้ว";

// Every field of every slot away from its default, in the form a reload shows it.
Form busy_form() {
    Form f;
    // n differs for each slot, so a value that lands in the wrong slot shows up. The first slot
    // gets order "1", fb "1.5" and every "11.25".
    int n = 1;
    for (Slot s : skill_core::SLOTS) {
        skill_macro::SlotForm& r = f[s];
        r.order = std::to_string(n);
        r.prio = n % 2 == 0;
        r.fb = std::to_string(n) + ".5";
        r.every = std::to_string(10 + n) + ".25";
        r.hold = "0.25";
        r.wait = "3.0";
        // Q follows R and the others follow Q, so no slot follows itself.
        r.follow_slot = s == Slot::Q ? "R" : "Q";
        r.follow_times = std::to_string(1 + n % 20);
        // Odd n gives the After mode and even n the Summon mode, so both are written and read
        // back.
        r.ctrl_mode = std::string(skill_ctrl::ctrl_text(n % 2 ? skill_ctrl::CtrlMode::After : skill_ctrl::CtrlMode::Summon));
        // Gives 2 for odd n and 1 for even n, so the Summon slots have 1.
        r.ctrl_times = std::to_string(1 + n % 2);  // within the summon mode's range too
        r.ctrl_delay = "1.5";
        r.ctrl_kind = n % 3 ? "totem" : "turret";
        ++n;
    }
    f.gap = "0.8";
    f.round_pause = "2.5";
    f.click_every = "0.35";
    f.attack_on = true;
    // This box is on by default, so off is the value that proves it was stored.
    f.zero_ready = false;
    return f;
}

TEST_F(SkillTest, EveryFieldOfEverySlotSurvivesARestartAndGivesTheSameFile) {
    auto& tab = remake();
    tab.put_form(busy_form());
    for (Slot s : {Slot::R, Slot::K2, Slot::K4}) {
        // Only these three slots get both an area and a reference, so the file mixes filled and
        // null members.
        tab.ctrl_rois[s] = core::Area{0.5, 0.25, 0.125, 0.0625};
        tab.ctrl_refs[s] = HeaderRef{0.5, 0.25};
    }
    tab.ctrl_rois[Slot::Q] = core::Area{0.75, 0.5, 0.125, 0.125};  // an area without a reference
    // B is set before A on purpose of no matter to the result: the map is ordered by group.
    tab.rois[Group::B] = core::Area{0.1, 0.8, 0.5, 0.05};
    tab.rois[Group::A] = core::Area{0.1, 0.9, 0.5, 0.05};
    tab.preset_index = 2;
    tab.preset_name.set("ชุด \"ฟาร์ม\"");
    tab.preset_save();
    tab.preset_index = 0;
    tab.preset_name.set("second");
    tab.preset_save();
    // Place 1 was saved last, so the selection goes back to place 3. The file then holds an index
    // other than the default 0.
    tab.preset_index = 2;
    ASSERT_TRUE(tab.save());
    const std::string first = stored().value_or("");
    // Copies, because remake() replaces the tab and the reference to the old one must not be used
    // after it.
    const Form form = tab.form();
    const auto ctrl_rois = tab.ctrl_rois;
    const auto ctrl_refs = tab.ctrl_refs;
    const auto presets = tab.presets;
    EXPECT_EQ(first.find('\n'), std::string::npos);
    // The quotes in the name are escaped along with the Thai letters, and the plain name has to
    // come back below.
    EXPECT_NE(first.find(R"("name": "\u0e0a\u0e38\u0e14 \"\u0e1f\u0e32\u0e23\u0e4c\u0e21\"")"), std::string::npos);

    auto& again = remake();
    EXPECT_EQ(again.form(), form);
    EXPECT_EQ(again.ctrl_rois, ctrl_rois);
    EXPECT_EQ(again.ctrl_refs, ctrl_refs);
    EXPECT_EQ((again.rois), (std::map<Group, core::Area>{{Group::A, core::Area{0.1, 0.9, 0.5, 0.05}}, {Group::B, core::Area{0.1, 0.8, 0.5, 0.05}}}));
    EXPECT_EQ(again.roi_text[Group::A].get(), "เลือกแล้ว");
    EXPECT_EQ(again.presets, presets);
    EXPECT_EQ(again.preset_index, 2);
    EXPECT_EQ(again.preset_name.get(), "ชุด \"ฟาร์ม\"");
    ASSERT_TRUE(again.save());
    // Saving again without a change gives the same bytes, so nothing is lost or reordered by
    // reading.
    EXPECT_EQ(stored(), first);
}

TEST_F(SkillTest, AFreshTabWritesNothingUntilItsFirstSave) {
    auto& tab = remake();
    // Building the tab must not create the file.
    EXPECT_FALSE(stored());
    EXPECT_EQ(tab.status.get(), skill_macro::START_STATUS);
    EXPECT_EQ(tab.preset_box.cget("-values").to_list().size(), 4u);
    EXPECT_EQ(tab.preset_pick.get(), "1 · (ว่าง)");

    ASSERT_TRUE(tab.save());
    EXPECT_EQ(tab.status.get(), SAVED);
    // The expected text is put together slot by slot in the order of SLOTS, with a separator
    // before each entry but the first.
    std::string slots, extra;
    for (Slot s : skill_core::SLOTS) {
        const std::string key = "\"" + std::string(skill_core::slot_name(s)) + "\": ";
        if (!slots.empty()) {
            slots += ", ";
            extra += ", ";
        }
        slots += key + "[0, false]";
        extra += key + R"({"fallback": 0.0, "every_s": 0.0, "follow": null, "hold": 0.1, "wait": 2.0, )"
                       R"("ctrl": {"mode": "none", "times": 1, "delay": 1.0, "roi": null, "ref": null, "kind": "turret"}})";
    }
    // Seconds are written with a decimal point even when whole, as in 1.0, while orders, times and
    // the index are whole numbers.
    EXPECT_EQ(stored(), "{\"slots\": {" + slots + "}, \"extra\": {" + extra +
                            R"(}, "gap": 0.3, "round_pause": 1.0, "attack": {"enabled": false, "interval": 0.2}, )"
                            R"("zero_ready": true, "rois": {}, "presets": [null, null, null, null], "preset_index": 0})");
}

TEST_F(SkillTest, AFileThatCannotBeUsedLeavesAUsableTabSaysWhyAndStaysUntilTheUserSaves) {
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    };
    // Each text fails for its own reason. In the UTF-8 case \xc3 opens a two-byte character and
    // \x28 cannot continue it. In the huge case the padding alone is as long as the limit, so the
    // 11 characters around it push the text over.
    const Case cases[] = {
        {"not JSON", R"({"slots": {"Q": [1, tr)", "ไม่ใช่ JSON"},
        {"empty", "", "ไม่ใช่ JSON"},
        {"not an object", "[1, 2, 3]", "ไม่มีข้อมูลการตั้งค่า"},
        {"invalid UTF-8", "{\"mine\": \"\xc3\x28\"}", "ไม่ใช่ UTF-8"},
        {"huge", "{\"pad\": \"" + std::string(skill_macro::SETTINGS_MAX_BYTES, ' ') + "\"}", "ใหญ่เกิน"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file has to be there before remake(), since the tab reads it while it is being
        // built.
        store(c.text);
        auto& tab = remake();
        EXPECT_NE(tab.status.get().find(c.reason), std::string::npos) << tab.status.get();
        EXPECT_EQ(tab.form(), Form{});
        // The form left after a failed load must still be valid input for a save.
        EXPECT_NO_THROW(skill_macro::collect(tab.form(), tab.ctrl_store()));
        EXPECT_EQ(stored(), c.text);
        // Neither choosing a place nor resetting may write, or the user's damaged file would be
        // lost without a save.
        tab.preset_selected();
        tab.reset_defaults();
        EXPECT_EQ(stored(), c.text);
    }
}

TEST_F(SkillTest, UnknownOrUnusableMembersAreSkippedSilentlyAndTheRestLoads) {
    struct Case {
        const char* what;
        std::string text;
        const char* q_order;
        std::string_view gap;
    };
    const std::string preset_a = R"([{"name": "A", "data": {"slots": {"Q": [1, true]}}}])";
    // In the first case "gap" is a list and falls back to its default while Q keeps order 5. In
    // the second the unknown member is passed over and the gap of 0.8 is taken.
    const Case cases[] = {
        {"wrong member types", R"({"slots": {"Q": [5, true]}, "rois": "a", "gap": [0.8], "presets": )" + preset_a + "}",
         "5", skill_macro::DEFAULTS.gap},
        {"a newer version's member", R"({"gap": 0.8, "new_option": {"x": 1}, "presets": )" + preset_a + "}", "0", "0.8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.text);
        auto& tab = remake();
        EXPECT_EQ(tab.status.get(), skill_macro::START_STATUS);
        EXPECT_EQ(tab.orders[Slot::Q].get(), c.q_order);
        EXPECT_EQ(tab.gap.get(), c.gap);
        ASSERT_TRUE(tab.presets[0]);
        EXPECT_EQ(tab.presets[0]->name, "A");
        EXPECT_EQ(stored(), c.text);

        // The user's save writes the file anew and keeps the places.
        ASSERT_TRUE(tab.save());
        const auto rewritten = skill_macro::read_settings_file(config());
        ASSERT_TRUE(rewritten.record);
        // The unusable "rois" text is replaced by an empty object once the user saves.
        EXPECT_EQ(rewritten.record->at("rois"), Json::object());
        EXPECT_EQ(rewritten.record->at("presets")[0]["name"], "A");
    }
}

TEST_F(SkillTest, LoadingTakesGoodAreasThePlacesAndTheSelection) {
    // Area b reaches 0.9 + 0.2 = 1.1, past the edge at 1, and is dropped. A preset with a number
    // for a name or without data leaves its place empty, and the later ones do not move up.
    // Entries five and six have no place, and index 3.9 is cut to 3.
    store(R"({"rois": {"a": [0.1, 0.8, 0.5, 0.05], "b": [0.1, 0.9, 0.5, 0.2]}, "presets": [)"
          R"({"name": "one", "data": {}}, {"name": 2, "data": {}}, {"name": "three"}, {"name": "four", "data": {"x": 1}},)"
          R"( {"name": "five", "data": {}}, {"name": "six", "data": {}}], "preset_index": 3.9})");
    auto& tab = remake();
    EXPECT_EQ(tab.rois, (std::map<Group, core::Area>{{Group::A, core::Area{0.1, 0.8, 0.5, 0.05}}}));
    EXPECT_EQ(tab.roi_text[Group::A].get(), "เลือกแล้ว");
    EXPECT_EQ(tab.roi_text[Group::B].get(), "ยังไม่เลือก");
    EXPECT_EQ(skill_macro::preset_labels(tab.presets), (std::vector<std::string>{"1 · one", "2 · (ว่าง)", "3 · (ว่าง)", "4 · four"}));
    EXPECT_EQ(tab.preset_index, 3);
    EXPECT_EQ(tab.preset_pick.get(), "4 · four");
    EXPECT_EQ(tab.preset_name.get(), "four");
    EXPECT_EQ(tab.status.get(), skill_macro::START_STATUS);
}

TEST_F(SkillTest, AnInvalidFormKeepsTheStoredSettingsAndStillWritesAreasAndPlaces) {
    // "presets" has an unusable value and "mine" is unknown to the tab; a save with an invalid
    // form has to replace the first and keep the second.
    store(R"({"gap": 0.8, "mine": [1], "presets": 7, "slots": {"Q": [2, false]}})");
    auto& tab = remake();
    tab.holds[Slot::R].set("abc");
    tab.rois[Group::A] = core::Area{0.1, 0.8, 0.5, 0.05};
    tab.presets[1] = skill_macro::PresetPlace{"p", Json::object()};
    tab.preset_index = 1;
    // save() reports success because the file was written; the status tells that the form values
    // were left out.
    ASSERT_TRUE(tab.save());
    EXPECT_EQ(tab.status.get(),
              "บันทึกกรอบ/พรีเซ็ตแล้ว แต่ค่าที่กรอกไม่ถูกต้องจึงยังไม่บันทึก: เวลากดช่อง R ต้องเป็นตัวเลข");
    // Members already in the file keep their position, and new ones go to the end. The gap and the
    // slots are the old stored ones.
    EXPECT_EQ(stored(), R"({"gap": 0.8, "mine": [1], "presets": [null, {"name": "p", "data": {}}, null, null], )"
                        R"("slots": {"Q": [2, false]}, "rois": {"a": [0.1, 0.8, 0.5, 0.05]}, "preset_index": 1})");

    // With no file there are no earlier form values to keep, so only areas, places and the
    // selection are written.
    std::filesystem::remove(config());
    ASSERT_TRUE(tab.save());
    EXPECT_EQ(stored(), R"({"rois": {"a": [0.1, 0.8, 0.5, 0.05]}, "presets": [null, {"name": "p", "data": {}}, null, null], )"
                        R"("preset_index": 1})");
}

TEST_F(SkillTest, AFailedSaveShowsItsReasonEvenAfterAPresetCommand) {
    auto& tab = remake();
    // The file must exist before its write permission can be taken away.
    ASSERT_TRUE(tab.save());
    const auto before = stored();
    // The user made the file read-only: it is kept as it is, even for root.
    namespace fs = std::filesystem;
    fs::permissions(config(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string refused = "บันทึกไม่ได้: cannot replace " + core::path_utf8(config()) + ": " +
                                std::make_error_code(std::errc::permission_denied).message();

    EXPECT_FALSE(tab.save());
    EXPECT_EQ(tab.status.get(), refused);

    tab.orders[Slot::Q].set("1");
    // The command's own success text must not cover the reason why the file could not be written.
    tab.preset_save();
    EXPECT_EQ(tab.status.get(), refused);
    ASSERT_TRUE(tab.presets[0]);  // the place is filled in memory all the same
    tab.preset_load();
    EXPECT_EQ(tab.status.get(), refused);
    dialogs.answer_yes_no(true);
    tab.preset_delete();
    EXPECT_EQ(tab.status.get(), refused);
    EXPECT_EQ(stored(), before);
    for (const auto& e : fs::directory_iterator(dir)) {
        // The trailing dot matches names such as "skill-macro.json.x" but not the settings file
        // itself, so this finds temporary files left by the failed saves.
        EXPECT_EQ(e.path().filename().string().find("skill-macro.json."), std::string::npos) << "left: " << e.path();
    }

    fs::permissions(config(), fs::perms::owner_write, fs::perm_options::add);
    // The place was emptied by the delete above, so this save fills it anew under the default
    // name.
    tab.preset_save();
    EXPECT_EQ(tab.status.get(), "บันทึกพรีเซ็ต 1 \"พรีเซ็ต 1\" แล้ว");
    EXPECT_NE(stored()->find(R"("presets": [{"name": "\u0e1e)"), std::string::npos);
}

TEST_F(SkillTest, ResetBringsBackTheDefaultsAndKeepsAreasAndPlaces) {
    auto& tab = remake();
    tab.put_form(busy_form());
    tab.ctrl_rois[Slot::Q] = core::Area{0.5, 0.5, 0.1, 0.1};
    tab.rois[Group::A] = core::Area{0.1, 0.8, 0.5, 0.05};
    tab.presets[2] = skill_macro::PresetPlace{"kept", Json::object()};
    tab.reset_defaults();
    EXPECT_EQ(tab.form(), Form{});
    // Areas of the Left Ctrl steps are slot settings and go with the reset, unlike the areas of
    // the skill bars.
    EXPECT_TRUE(tab.ctrl_rois.empty());
    EXPECT_EQ(tab.rois.size(), 1u);
    EXPECT_TRUE(tab.presets[2]);
    EXPECT_EQ(tab.status.get(), "คืนค่าเริ่มต้นแล้ว (กรอบแถบสกิลที่เลือกไว้ยังอยู่) · กดบันทึกถ้าต้องการเก็บ");
    // The reset changes only the form on screen until the user saves.
    EXPECT_FALSE(stored());
}

}  // namespace
