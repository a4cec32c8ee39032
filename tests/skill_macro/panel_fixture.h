#pragma once
// The Auto Skill tab inside a main window on the in-memory platform, with scripted dialogs
// and a data folder of its own; remake() closes the window and builds a new one on the same
// folder, as a restart of the program would.
#include <string>

#include "bot/app_fixture.h"
#include "core/files.h"
#include "skill_macro/skill_panel.h"

class PanelTest : public AppTest {
protected:
    skill_macro::SkillPanel& panel() { return *app->skill; }

    skill_macro::SkillPanel& remake() {
        if (app) {
            if (app->root.exists()) app->root.destroy();
            app.reset();
            in->update();
        }
        make();
        return panel();
    }

    std::filesystem::path config() const { return dir / "skill-macro.json"; }
    std::optional<std::string> stored() const { return core::read_file(config()); }
    void store(const std::string& text) const {
        std::filesystem::create_directories(dir);
        core::write_file_atomic(config(), text);
    }
};
