// The program's entry: data folder and crash log, the main window, then either the event loop
// or the self-test, and the last releases of every input.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_version/version.h"
#include "core/clock.h"
#include "core/files.h"
#include "data_folder/crash_log.h"
#include "data_folder/end_line.h"
#include "data_folder/root.h"
#include "main_window/app.h"
#include "platform/executable.h"
#include "platform/https.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "updater/public_key.h"
#include "updater/shortcuts.h"
#ifdef PELQ_HAVE_RELEASE_SMOKE
#include "release_smoke/check.h"
#endif

namespace {

// Errors that escape the main thread outside main's own handler (a noexcept boundary, say)
// still leave their record before the process ends.
[[noreturn]] void log_and_abort() {
    if (std::exception_ptr e = std::current_exception()) data_folder::log_exception(e);
    std::abort();
}

// A release carries Tcl's scripts in lib/ beside the program; elsewhere Tcl's own search
// finds the system's.
std::string tcl_library_beside_program() {
    const std::filesystem::path exe = platform::executable_path();
    if (exe.empty()) return {};
    const std::filesystem::path lib = exe.parent_path() / "lib" / "tcl8.6";
    std::error_code ec;
    return std::filesystem::is_regular_file(lib / "init.tcl", ec) ? core::path_utf8(lib) : std::string();
}

// Without a display (or with any other failure before the window) a run from a terminal says
// why there too, not only in the crash log. A Windows program has no terminal to write to.
void tell_terminal(const std::exception_ptr& e) {
    const auto [type, message] = data_folder::describe_exception(e);
    std::fprintf(stderr, "SorelFishingBot: %s%s%s\n", type.c_str(), message.empty() ? "" : ": ", message.c_str());
}

int run(const std::vector<std::string>& args) {
    bool smoke_test = false;
    bool food_trial = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--smoke-test") smoke_test = true;
        if (args[i] == "--food-trial") food_trial = true;
    }

    // Without a platform (no display) the window cannot be built either; that failure is
    // logged like any other once the log exists.
    // Never freed: the start-up shortcut repair's thread may still be running the platform's
    // process runner when this function returns.
    platform::Platform* os = nullptr;
    std::exception_ptr no_platform;
    try {
        os = platform::make_platform().release();
        os->set_app_user_model_id("Pelq.Pelq Fishing Online");
        os->drop_current_dir_from_library_path();
    } catch (...) {
        no_platform = std::current_exception();
    }

    try {
        data_folder::init_root(data_folder::resolve_root(platform::process_env()));
    } catch (const std::exception& e) {
        // Nothing can be logged: the log lives in the data folder.
        std::fprintf(stderr, "SorelFishingBot: %s\n", e.what());
        return 1;
    }

    if (os) {
        const int crash_fd = data_folder::open_crash_file(*os, data_folder::root());
        if (crash_fd >= 0) os->install_fault_handler(crash_fd);
    }
    data_folder::crash_log(data_folder::start_line(app_version::VERSION));
    std::set_terminate(log_and_abort);

    try {
        if (no_platform) std::rethrow_exception(no_platform);
        tk::Interp in(tk::Interp::Options{"pelq", args.empty() ? "" : args[0], tcl_library_beside_program()});
        tk::TkDialogs dialogs(in);
        main_window::App::Options options;
        options.food_trial = food_trial;
        // The update's HTTPS client is made on its first request, on the update window's thread.
        struct LazyHttps : platform::Https {
            int send(const platform::HttpsRequest& r, const platform::HttpsSink& sink) override {
                return platform::system_https().send(r, sink);
            }
        };
        static LazyHttps https;
        options.update = std::make_shared<updater::Setup>(
            updater::Setup{https, *os, updater::ORIGIN, platform::process_env(), app_version::VERSION});
        data_folder::EndLine end_line;
        options.on_switch = [&end_line](bool starting) { end_line.switching(starting); };
        main_window::App app(*os, in, dialogs, core::system_clock(), data_folder::root(), options);
        in.set_error_handler(data_folder::log_failure);

        tk::Timer offer;
        if (!smoke_test && !food_trial) {
            try {
                updater::ensure_shortcuts(*os, platform::process_env(), app_version::VERSION);
            } catch (...) {
                // Repaired at a later start.
            }
            offer = in.after(2500, [&app] { app.offer_crash_report(); });
        }

        if (smoke_test) {
            in.update();
#ifdef PELQ_HAVE_RELEASE_SMOKE
            release_smoke::check(app);
#else
            throw std::runtime_error("this build has no release self-test (no text recogniser)");
#endif
            app.close();
            return 0;
        }

        std::exception_ptr loop_error;
        try {
            in.mainloop();
        } catch (...) {
            loop_error = std::current_exception();
        }
        end_line.at_exit();
        // Once more, in case a callback left something held.
        app.release();
        if (loop_error) std::rethrow_exception(loop_error);
        return 0;
    } catch (...) {
        data_folder::log_exception(std::current_exception());
        tell_terminal(std::current_exception());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    try {
        args = platform::program_arguments(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "SorelFishingBot: %s\n", e.what());
        return 1;
    }
    return run(args);
}
