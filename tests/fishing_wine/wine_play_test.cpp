// The Windows program as released, playing the minigame's Windows window under Wine: its GDI
// capture, scan-code SendInput, foreground tests and F9 polling, judged by the minigame's own
// score. Runs on the Linux side of the display: it starts both Wine processes, ticks the
// program's boxes with clicks, presses F9 with XTest and moves the X focus as a player would.
// scripts/test-win-e2e sets up the Wine prefix and the environment this reads:
//   PELQ_WINE      the wine64 loader
//   PELQ_PROGRAM   SorelFishingBot.exe of the release folder
//   PELQ_MINIGAME  the minigame's Windows build
//   PELQ_SHARE     a folder inside the prefix's C: drive, PELQ_SHARE_WIN its Windows name
//   PELQ_USERS     the prefix's drive_c/users folder (the program's data folder is below it)
//   PELQ_PICTURES  the reference pictures of the program's boxes
//   PELQ_OUT       where logs and figures go
//   WINEPREFIX     the prefix, which tells the Wine processes of this run from any other
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

#include "../test_window/cpu_time.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// Xlib's macros clash with C++ names: X comes after everything else.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

double wall_now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Polls `done` every 20 ms until it holds or `seconds` pass.
bool wait_for(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Watches for `seconds` that `holds` stays true; false at the first time it does not.
bool holds_for(const std::function<bool()>& holds, double seconds) {
    return !wait_for([&] { return !holds(); }, seconds);
}

std::optional<std::string> read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process of this run's Wine prefix (WINEPREFIX in its environment) whose command line
// holds `name`; -1 when there is none.
pid_t wine_process(const std::string& name) {
    const std::string prefix = "WINEPREFIX=" + env("WINEPREFIX");
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    pid_t found = -1;
    while (const dirent* e = readdir(proc)) {
        const std::string id = e->d_name;
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto environment = read_text("/proc/" + id + "/environ");
        const auto command = read_text("/proc/" + id + "/cmdline");
        if (!environment || !command || command->find(name) == std::string::npos) continue;
        std::istringstream vars(*environment);
        for (std::string v; std::getline(vars, v, '\0');)
            if (v == prefix) found = static_cast<pid_t>(std::stol(id));
        if (found > 0) break;
    }
    closedir(proc);
    return found;
}

// The CPU that the program, the Wine server and the minigame use over a span of play, as
// shares of one core: figures to compare runs by, not judged.
class WineCpu {
public:
    WineCpu()
        : processes_{{"program", wine_process("SorelFishingBot.exe"), std::nullopt},
                     {"wineserver", wine_process("wineserver"), std::nullopt},
                     {"minigame", wine_process("pelq_minigame.exe"), std::nullopt}} {}
    void start() {
        started_ = wall_now();
        for (auto& p : processes_) p.start = p.pid > 0 ? test_window::cpu_seconds(p.pid) : std::nullopt;
    }
    // One line of figures since start().
    std::string figures() const {
        const double span = wall_now() - started_;
        std::ostringstream line;
        line << "CPU over " << std::fixed << std::setprecision(1) << span << " s of fishing:";
        for (const auto& p : processes_) {
            const auto now = p.pid > 0 ? test_window::cpu_seconds(p.pid) : std::nullopt;
            line << " " << p.name << " ";
            if (p.start && now && span > 0)
                line << 100.0 * (*now - *p.start) / span << " %";
            else
                line << "unknown";
        }
        return line.str();
    }

private:
    struct Process {
        const char* name;
        pid_t pid;
        std::optional<double> start;
    };
    std::vector<Process> processes_;
    double started_ = 0;
};

// A Wine process; its output goes to a log file.
struct WineProcess {
    pid_t pid = -1;

    bool start(const std::vector<std::string>& args, const fs::path& log) {
        const pid_t p = fork();
        if (p == 0) {
            FILE* f = std::fopen(log.c_str(), "w");
            if (f) {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        pid = p;
        return p > 0;
    }
    bool alive() {
        if (pid <= 0) return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        return true;
    }
    bool wait_end(double seconds) {
        return wait_for([&] { return !alive(); }, seconds);
    }
    void kill_now() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~WineProcess() { kill_now(); }
};

struct Scenario {
    const char* name;
    int width, height, x, y;
    bool quota;
    int rounds;
    double round_seconds;
    unsigned seed;
    enum class End { F9, Quota, FocusLoss } end;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// The program's key log: the events that went out, as it logged them.
struct KeyEvent {
    double time;
    std::string key;
    bool down;
};

class WinePlay : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        for (const char* v : {"PELQ_WINE", "PELQ_PROGRAM", "PELQ_MINIGAME", "PELQ_SHARE", "PELQ_SHARE_WIN", "PELQ_USERS",
                              "PELQ_PICTURES", "PELQ_OUT"})
            ASSERT_FALSE(env(v).empty()) << v << " is not set: run scripts/test-win-e2e";
        // Wine makes and drops windows of its own at any time: a window gone between two
        // requests is an error that the request's answer already shows.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr) << "no X display";
        out = fs::path(env("PELQ_OUT")) / GetParam().name;
        fs::remove_all(out);
        fs::create_directories(out);
        // F9 must not repeat while it is held: a repeat is a second press to the program.
        XKeyboardControl c{};
        c.key = XKeysymToKeycode(dpy, XK_F9);
        c.auto_repeat_mode = AutoRepeatModeOff;
        XChangeKeyboardControl(dpy, KBKey | KBAutoRepeatMode, &c);
        XSync(dpy, False);
    }
    void TearDown() override {
        if (!dpy) return;
        key(XK_F9, false);
        XKeyboardControl c{};
        c.key = XKeysymToKeycode(dpy, XK_F9);
        c.auto_repeat_mode = AutoRepeatModeDefault;
        XChangeKeyboardControl(dpy, KBKey | KBAutoRepeatMode, &c);
        XCloseDisplay(dpy);
    }

    // --- the X side ---
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), down ? True : False, CurrentTime);
        XSync(dpy, False);
    }
    void click(int x, int y) {
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
    }
    Window focused() {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(dpy, &w, &revert);
        return w;
    }
    // With UseTakeFocus off, Wine makes the window it gets the X focus for its foreground.
    bool focus(Window w) {
        return wait_for(
            [&] {
                if (focused() == w) return true;
                XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
                XSync(dpy, False);
                return false;
            },
            10);
    }
    // The X focus to the minigame, until the minigame says it is Wine's foreground too: a
    // window of another process may still be taking the foreground for an earlier focus.
    bool focus_game(Window mg) {
        focus(mg);
        double last = wall_now();
        return wait_for(
            [&] {
                if (focused() == mg && score().value("front", false)) return true;
                if (wall_now() - last > 1.0) {
                    // Away and back, so that Wine hears of the focus again.
                    XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
                    XSync(dpy, False);
                    focus(mg);
                    last = wall_now();
                }
                return false;
            },
            20);
    }
    std::string name_of(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 256, False,
                               XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &n, &after, &data) == Success &&
            data) {
            name.assign(reinterpret_cast<char*>(data), n);
            XFree(data);
        } else if (char* plain = nullptr; XFetchName(dpy, w, &plain) && plain) {
            name = plain;
            XFree(plain);
        }
        return name;
    }
    // A shown top-level window whose name starts with `prefix`.
    Window find_window(const std::string& prefix) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
            if (name_of(children[i]).rfind(prefix, 0) == 0) found = children[i];
        }
        if (children) XFree(children);
        return found;
    }
    // The window as drawn (BGR) and its place on the screen.
    cv::Mat grab(Window w, cv::Point* origin = nullptr) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, w, &a)) return {};
        if (origin) {
            Window child = 0;
            XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &origin->x, &origin->y, &child);
        }
        XImage* image = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap);
        if (!image) return {};
        cv::Mat pic(a.height, a.width, CV_8UC3);
        for (int y = 0; y < pic.rows; ++y)
            for (int x = 0; x < pic.cols; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                pic.at<cv::Vec3b>(y, x) = {static_cast<uchar>(p & 0xff), static_cast<uchar>((p >> 8) & 0xff),
                                           static_cast<uchar>((p >> 16) & 0xff)};
            }
        XDestroyImage(image);
        return pic;
    }

    // --- the program's boxes ---
    struct Box {
        cv::Rect text;  // in the window
        bool ticked;
    };
    // Finds a box's text in the window and tells whether its tick is set: the tick is the
    // square left of the text, filled with the accent colour when set, grey when not.
    std::optional<Box> find_box(const cv::Mat& pic, const std::string& picture) {
        const cv::Mat pattern = cv::imread((fs::path(env("PELQ_PICTURES")) / picture).string(), cv::IMREAD_GRAYSCALE);
        if (pattern.empty() || pic.empty()) return std::nullopt;
        cv::Mat grey, scores;
        cv::cvtColor(pic, grey, cv::COLOR_BGR2GRAY);
        if (pattern.cols > grey.cols || pattern.rows > grey.rows) return std::nullopt;
        cv::matchTemplate(grey, pattern, scores, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
        if (best < 0.9) return std::nullopt;
        const cv::Rect text(at, pattern.size());
        const cv::Rect square = cv::Rect(text.x - 30, text.y, 26, text.height) & cv::Rect(0, 0, grey.cols, grey.rows);
        cv::Mat hsv, accent;
        cv::cvtColor(pic(square), hsv, cv::COLOR_BGR2HSV);
        cv::inRange(hsv, cv::Scalar(0, 100, 60), cv::Scalar(180, 255, 255), accent);
        return Box{text, cv::countNonZero(accent) > 40};
    }
    // Clicks the box until its tick shows `want`.
    bool set_box(Window w, const std::string& picture, bool want) {
        double last_click = 0;
        std::optional<Box> box;
        cv::Mat pic;
        const bool done = wait_for(
            [&] {
                cv::Point origin;
                pic = grab(w, &origin);
                box = find_box(pic, picture);
                if (!box) return false;
                if (box->ticked == want) return true;
                // A click that the window has not drawn yet is given time before the next.
                if (wall_now() - last_click > 3) {
                    click(origin.x + box->text.x + box->text.width / 2, origin.y + box->text.y + box->text.height / 2);
                    last_click = wall_now();
                }
                return false;
            },
            30);
        if (!done) {
            cv::imwrite((out / "program-window.png").string(), pic);
            std::cout << picture << (box ? " found, ticked " + std::to_string(box->ticked) : " not found") << "\n";
        }
        return done;
    }

    // --- the program's files ---
    std::optional<fs::path> data_dir() {
        std::error_code ec;
        for (const auto& u : fs::directory_iterator(env("PELQ_USERS"), ec)) {
            const fs::path d = u.path() / "AppData" / "Local" / "SorelFishingBot";
            if (fs::exists(d / "crash-log.txt", ec)) return d;
        }
        return std::nullopt;
    }
    std::vector<KeyEvent> key_log() {
        std::vector<KeyEvent> events;
        const auto text = read_text(data / "input_events.jsonl");
        if (!text) return events;
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);) {
            const json j = json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.is_object()) continue;
            events.push_back({j.value("time", 0.0), j["key"].dump(), j.value("down", false)});
        }
        return events;
    }
    json score() {
        const auto text = read_text(score_file);
        if (!text) return {};
        const json j = json::parse(*text, nullptr, false);
        return j.is_discarded() ? json{} : j;
    }

    Display* dpy = nullptr;
    fs::path out, data, score_file;
};

TEST_P(WinePlay, PlaysTheMinigameAndLeavesNoKeyHeld) {
    const Scenario s = GetParam();
    const std::string wine = env("PELQ_WINE");
    const fs::path share = env("PELQ_SHARE");
    const std::string title = "minigame " + std::to_string(s.seed);
    score_file = share / (std::string(s.name) + ".json");
    fs::remove(score_file);
    fs::remove(fs::path(score_file) += ".stop");

    // The program, with play for real ticked on and quota protection as the case wants.
    WineProcess program;
    ASSERT_TRUE(program.start({wine, env("PELQ_PROGRAM")}, out / "program.log"));
    Window main_window = 0;
    ASSERT_TRUE(wait_for([&] { return (main_window = find_window("Pelq Fishing ")) != 0 || !program.alive(); }, 120) &&
                main_window)
        << "the program's window did not show (see " << (out / "program.log") << ")";
    const auto found = data_dir();
    ASSERT_TRUE(found) << "no data folder with a crash log below " << env("PELQ_USERS");
    data = *found;
    // Each run's own key log, and config.json, which the program writes when a run starts.
    fs::remove(data / "input_events.jsonl");
    fs::remove(data / "config.json");
    ASSERT_TRUE(set_box(main_window, "preview_only.png", false))
        << "cannot untick preview only; the window is in " << (out / "program-window.png");
    ASSERT_TRUE(set_box(main_window, "protect_quota.png", s.quota)) << "cannot set quota protection";

    // The minigame, above the program.
    WineProcess game;
    const std::string score_win = env("PELQ_SHARE_WIN") + "\\" + s.name + ".json";
    ASSERT_TRUE(game.start({wine, env("PELQ_MINIGAME"), "--width", std::to_string(s.width), "--height",
                            std::to_string(s.height), "--x", std::to_string(s.x), "--y", std::to_string(s.y), "--seed",
                            std::to_string(s.seed), "--round", std::to_string(s.round_seconds), "--rounds",
                            std::to_string(s.rounds), "--title", title, "--out", score_win},
                           out / "minigame.log"));
    Window mg = 0;
    ASSERT_TRUE(wait_for([&] { return ((mg = find_window(title)) != 0 && !score().empty()) || !game.alive(); }, 60) &&
                mg)
        << "the minigame did not show (see " << (out / "minigame.log") << ")";

    // F9 in the program's window; the player switches to the game during the countdown and
    // stays there until the round is on.
    ASSERT_TRUE(focus(main_window));
    key(XK_F9, true);
    const bool counting = wait_for([&] { return fs::exists(data / "config.json"); }, 10);
    key(XK_F9, false);
    ASSERT_TRUE(counting) << "F9 started no run";
    ASSERT_TRUE(focus_game(mg)) << "the minigame did not come to the front: " << score().dump();
    ASSERT_TRUE(wait_for(
        [&] {
            if (!score().value("front", true)) focus_game(mg);
            return score().value("round", 0) >= 1;
        },
        20))
        << "no round started: " << score().dump();
    // From here to the end of the run the program fishes.
    WineCpu cpu;
    cpu.start();
    std::string cpu_figures;

    json sc;
    double stopped_at = 1e9;  // the minigame's time when the run ended
    auto downs_now = [&] { return score().value("downs", 0); };
    auto log_settled = [&] {
        // Every key down in the program's log has gone up again.
        std::map<std::string, int> balance;
        for (const auto& e : key_log()) balance[e.key] += e.down ? 1 : -1;
        for (const auto& [k, n] : balance)
            if (n != 0) return false;
        return true;
    };
    double focus_moved = 0;
    if (s.end == Scenario::End::F9) {
        // Auto E opens round 1; after it, Auto E opens round 2, which F9 ends midway.
        ASSERT_TRUE(wait_for(
            [&] {
                sc = score();
                return sc.value("round", 0) >= s.rounds && sc.value("round_time", 0.0) >= 3.0;
            },
            s.rounds * (s.round_seconds + 6) + 20))
            << sc.dump();
        ASSERT_TRUE(focused() == mg && score().value("front", false)) << "the minigame is not in front";
        cpu_figures = cpu.figures();
        key(XK_F9, true);
        // Held until the program has let every key go and sent nothing for a moment.
        std::size_t seen = 0;
        double quiet_since = wall_now();
        wait_for(
            [&] {
                const auto log = key_log();
                if (log.size() != seen) {
                    seen = log.size();
                    quiet_since = wall_now();
                }
                return log_settled() && wall_now() - quiet_since > 0.5;
            },
            5);
        key(XK_F9, false);
    } else if (s.end == Scenario::End::Quota) {
        // Auto E opens the one round; when it ends, quota protection stops the run: no E after.
        ASSERT_TRUE(wait_for([&] { return !(sc = score()).value("playing", true); }, s.round_seconds + 20)) << sc.dump();
        cpu_figures = cpu.figures();
        ASSERT_TRUE(wait_for(log_settled, 10));
    } else {
        // The player switches away midway through the round: the run stops and lets go.
        // Late enough that a checkpoint and two badges have come and gone.
        ASSERT_TRUE(wait_for([&] { return (sc = score()).value("round_time", 0.0) >= 9.0; }, s.round_seconds + 20))
            << sc.dump();
        stopped_at = sc.value("time", 0.0);
        cpu_figures = cpu.figures();
        focus_moved = wall_now();
        ASSERT_TRUE(focus(main_window));
        ASSERT_TRUE(wait_for([&] { return !score().value("front", true); }, 10)) << "the minigame stayed in front";
        ASSERT_TRUE(wait_for(log_settled, 10)) << "keys still down in the program's log after the switch";
        // Back in the game, nothing comes: the run has ended, not paused.
        ASSERT_TRUE(focus_game(mg));
    }
    if (s.end != Scenario::End::FocusLoss) {
        ASSERT_TRUE(wait_for(
            [&] {
                sc = score();
                return sc.contains("held") && sc["held"].empty();
            },
            10))
            << sc.dump();
        stopped_at = sc.value("time", 0.0);
    }
    // Nothing more goes out once the run has ended, although the game (in the F9 and the
    // switching cases) plays on; the quota case waits out Auto E's repeat.
    const int downs_at_stop = downs_now();
    const double watch = s.end == Scenario::End::Quota ? 5.0 : 2.0;
    EXPECT_TRUE(holds_for([&] { return downs_now() == downs_at_stop; }, watch)) << "keys after the run ended";
    if (s.end != Scenario::End::Quota) {
        EXPECT_TRUE(score().value("playing", false)) << "the round ended too soon to tell";
    }

    std::ofstream(fs::path(score_file) += ".stop").put('\n');
    EXPECT_TRUE(game.wait_end(20));
    sc = score();
    ASSERT_FALSE(sc.empty());
    std::cout << "minigame score: " << sc.dump() << "\n";
    std::ofstream(out / "score.json") << sc.dump(1) << "\n";

    const auto log = key_log();
    std::ofstream(out / "input_events.jsonl") << read_text(data / "input_events.jsonl").value_or("");
    EXPECT_FALSE(log.empty());
    EXPECT_TRUE(log_settled()) << "the program's log has a key down without its key up";
    if (s.end == Scenario::End::FocusLoss) {
        // The key-ups of the stop went to the window in front, so the game may still think a
        // key is down; the program's own log shows that they went out, and nothing after.
        for (const auto& e : log)
            if (e.down) {
                EXPECT_LT(e.time, focus_moved + 1.5) << "key " << e.key << " went down after the switch";
            }
    } else {
        EXPECT_EQ(sc["downs"], downs_at_stop);
        EXPECT_EQ(sc["downs"], sc["ups"]);
        EXPECT_TRUE(sc["held"].empty());
        EXPECT_EQ(sc["unmatched_ups"], 0);
    }
    EXPECT_EQ(sc["stray_spaces"], 0);
    EXPECT_EQ(sc["stray_prompt_keys"], 0);

    // The bar follows the fish through the first round (which, once the player has switched
    // away, plays on unfollowed).
    const auto& rounds = sc["rounds_inside"];
    ASSERT_GE(rounds.size(), 1u);
    if (s.end != Scenario::End::FocusLoss) {
        EXPECT_GE(rounds[0].get<double>(), 0.6);
    }
    if (s.end == Scenario::End::F9) {
        EXPECT_EQ(sc["round"], s.rounds);
        ASSERT_GE(sc["idle_e_delays"].size(), 2u);
        const double after_round = sc["idle_e_delays"][1];
        EXPECT_GE(after_round, 0.9);
        EXPECT_LE(after_round, 3.0);
    } else {
        EXPECT_EQ(sc["round"], 1);
        EXPECT_EQ(sc["idle_e_delays"].size(), 1u);  // the E that opened it, none after
    }

    // Space once per checkpoint, the right key once per badge (those the run saw whole).
    int checkpoints = 0, badges = 0;
    for (const auto& c : sc["checkpoints"]) {
        if (c["end"].get<double>() > stopped_at - 1.0) continue;
        ++checkpoints;
        EXPECT_EQ(c["spaces"], 1) << c.dump();
    }
    for (const auto& b : sc["badges"]) {
        if (b["start"].get<double>() + 0.7 > stopped_at - 1.0) continue;
        ++badges;
        EXPECT_EQ(b["right"], 1) << b.dump();
        EXPECT_EQ(b["wrong"], 0) << b.dump();
    }
    EXPECT_GE(checkpoints, 1);
    EXPECT_GE(badges, 2);

    // Every fish that jumps off the bar is chased (the last one may be cut off by the stop).
    // The reaction times are kept for the figures; the bound only catches steering that does
    // not answer at all.
    EXPECT_GE(sc["jumps_answered"].get<int>(), sc["jumps"].get<int>() - 1);
    if (sc["latency_samples"].get<int>() > 0) {
        EXPECT_LT(sc["latency_median"].get<double>(), 0.5);
    }
    std::cout << cpu_figures << "\n";
    std::ofstream(out / "cpu.txt") << s.width << "x" << s.height << " " << cpu_figures << "\n";
    std::ofstream(out / "latency.txt") << s.width << "x" << s.height << " median " << sc["latency_median"] << " p95 "
                                       << sc["latency_p95"] << " samples " << sc["latency_samples"] << "\n";

    // The program ends as Windows ends a program: a close message to its window.
    WineProcess closer;
    closer.start({wine, "taskkill", "/im", "SorelFishingBot.exe"}, out / "taskkill.log");
    closer.wait_end(60);
    EXPECT_TRUE(program.wait_end(60)) << "the program did not end after the close request";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WinePlay,
    ::testing::Values(Scenario{"1920x1080_AutoE", 1920, 1080, 0, 0, false, 2, 16.0, 21, Scenario::End::F9},
                      Scenario{"1280x720_QuotaStop", 1280, 720, 200, 150, true, 1, 10.0, 22, Scenario::End::Quota},
                      Scenario{"1280x720_SwitchAway", 1280, 720, 200, 150, true, 1, 18.0, 23,
                               Scenario::End::FocusLoss}),
    [](const ::testing::TestParamInfo<Scenario>& p) { return std::string(p.param.name); });

}  // namespace
