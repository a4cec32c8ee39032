// The minigame window for Windows: the same game and drawing as the X11 window, in a plain
// Win32 popup. Keys are read by their scan code from the key messages (lParam bits 16-23), as
// games read them: a scan-code SendInput arrives with virtual key 0 under Wine. The score is a
// JSON file (the game's score and "front") rewritten every 0.2 s, and once more when the
// window ends: when the file "<out>.stop" appears, or on a close message.
//
//   pelq_minigame.exe --width 1280 --height 720 --x 200 --y 150 --seed 7 --round 20 --rounds 2
//                     --title "minigame 7" --out C:\e2e\score.json
// Prints "window <handle>" on its first line once the window is shown.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "fishing/minigame/draw.h"
#include "fishing/minigame/game.h"

namespace {

double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void write_atomic(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
}

// The score, and whether the window is Windows' foreground: under Wine that can lag behind
// the X focus, and only the foreground gets the keys.
std::string with_front(const std::string& score, HWND hwnd) {
    nlohmann::json j = nlohmann::json::parse(score);
    j["front"] = GetForegroundWindow() == hwnd;
    return j.dump();
}

struct State {
    minigame::Game* game = nullptr;
    double t0 = 0;
    std::set<int> down;  // scan codes down, to drop repeats
    bool quit = false;
};
State state;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const int scan = static_cast<int>((static_cast<std::uint32_t>(lp) >> 16) & 0xff);
            const bool press = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
            if (press == (state.down.count(scan) != 0)) return 0;  // a repeat
            if (press) state.down.insert(scan); else state.down.erase(scan);
            state.game->key(scan, press, now_s() - state.t0);
            return 0;
        }
        case WM_CLOSE:
            state.quit = true;
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the class brush paints the ground; frames paint the region
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

std::wstring wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(static_cast<std::size_t>(std::max(n, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), n);
    w.resize(static_cast<std::size_t>(std::max(n - 1, 0)));
    return w;
}

BITMAPINFO bgra_info(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Reads one row of the screen, as the player's capture sees it.
class ScreenRow {
public:
    explicit ScreenRow(int width) : width_(width) {
        const BITMAPINFO info = bgra_info(width, 1);
        void* bits = nullptr;
        screen_ = GetDC(nullptr);
        memory_ = CreateCompatibleDC(screen_);
        bitmap_ = CreateDIBSection(screen_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old_ = SelectObject(memory_, bitmap_);
        pixels_ = static_cast<const std::uint32_t*>(bits);
    }
    ~ScreenRow() {
        SelectObject(memory_, old_);
        DeleteObject(bitmap_);
        DeleteDC(memory_);
        ReleaseDC(nullptr, screen_);
    }
    ScreenRow(const ScreenRow&) = delete;
    ScreenRow& operator=(const ScreenRow&) = delete;

    // Pixels as 0x00RRGGBB, or null when the screen cannot be read.
    const std::uint32_t* read(int x, int y) {
        if (!pixels_ || !BitBlt(memory_, 0, 0, width_, 1, screen_, x, y, SRCCOPY)) return nullptr;
        GdiFlush();
        return pixels_;
    }

private:
    int width_;
    HDC screen_ = nullptr, memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    const std::uint32_t* pixels_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720, x = 0, y = 0;
    minigame::Config config;
    std::filesystem::path out = "minigame-score.json";
    std::string title = "minigame";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const char* v = argv[i + 1];
        if (k == "--width") width = std::atoi(v);
        else if (k == "--height") height = std::atoi(v);
        else if (k == "--x") x = std::atoi(v);
        else if (k == "--y") y = std::atoi(v);
        else if (k == "--seed") config.seed = std::strtoull(v, nullptr, 10);
        else if (k == "--round") config.round_seconds = std::atof(v);
        else if (k == "--rounds") config.rounds = std::atoi(v);
        else if (k == "--out") out = v;
        else if (k == "--title") title = v;
    }
    std::filesystem::path stop_file = out;
    stop_file += ".stop";
    cv::setNumThreads(0);

    const cv::Vec3b bg = minigame::background();
    WNDCLASSW wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(RGB(bg[0], bg[1], bg[2]));
    wc.lpszClassName = L"PelqMinigame";
    if (!RegisterClassW(&wc)) {
        std::fprintf(stderr, "minigame: cannot register the window class\n");
        return 2;
    }
    const std::wstring wtitle = wide(title);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, wtitle.c_str(), WS_POPUP, x, y, width, height, nullptr,
                                nullptr, wc.hInstance, nullptr);
    if (!hwnd) {
        std::fprintf(stderr, "minigame: cannot create the window\n");
        return 2;
    }
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    // The ground first, so a capture never sees an unpainted window.
    {
        HDC dc = GetDC(hwnd);
        RECT r{0, 0, width, height};
        FillRect(dc, &r, wc.hbrBackground);
        ReleaseDC(hwnd, dc);
        GdiFlush();
    }
    std::printf("window %llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
    std::fflush(stdout);

    const minigame::Layout layout = minigame::layout(width, height);
    HDC dc = GetDC(hwnd);  // the class's own DC, kept
    const BITMAPINFO info = bgra_info(layout.region.width, layout.region.height);
    cv::Mat bgra(layout.region.height, layout.region.width, CV_8UC4);

    // A jump counts as shown once its fish is on the screen itself, not when it was handed to
    // GDI: the window system may put it up later.
    POINT origin{layout.region.x, layout.region.y};
    ClientToScreen(hwnd, &origin);
    const int fish_row = layout.strip.y - layout.region.y + layout.strip.height / 2;
    ScreenRow screen(layout.region.width);
    cv::Mat drawn_row;  // the fish row of the last frame drawn while a jump waits to show

    minigame::Game game(config);
    state.game = &game;
    state.t0 = now_s();
    double next_frame = 0, next_write = 0;
    const double frame = 1.0 / 60;

    while (!state.quit) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) state.quit = true;
            DispatchMessageW(&msg);
        }
        double t = now_s() - state.t0;
        if (t >= next_frame) {
            game.advance(t);
            const cv::Mat rgb = minigame::render(game, layout);
            cv::cvtColor(rgb, bgra, cv::COLOR_RGB2BGRA);
            SetDIBitsToDevice(dc, layout.region.x, layout.region.y, static_cast<DWORD>(bgra.cols),
                              static_cast<DWORD>(bgra.rows), 0, 0, 0, static_cast<UINT>(bgra.rows), bgra.data, &info,
                              DIB_RGB_COLORS);
            GdiFlush();
            drawn_row = game.jump_unshown() ? bgra.row(fish_row).clone() : cv::Mat();
            next_frame = std::max(next_frame + frame, t);
        }
        if (!drawn_row.empty()) {
            const int fx = static_cast<int>(game.fish_x() * layout.strip.width);
            const int half = std::max(2, static_cast<int>(minigame::FISH_WIDTH * layout.strip.width / 4));
            const int lo = std::max(0, fx - half), hi = std::min(layout.region.width, fx + half);
            if (const std::uint32_t* px = screen.read(origin.x, origin.y + fish_row)) {
                bool same = hi > lo;
                for (int i = lo; i < hi && same; ++i) {
                    const cv::Vec4b d = drawn_row.at<cv::Vec4b>(0, i);
                    const std::uint32_t want = (std::uint32_t{d[2]} << 16) | (std::uint32_t{d[1]} << 8) | d[0];
                    same = (px[i] & 0xffffff) == want;
                }
                if (same) {
                    game.frame_shown(now_s() - state.t0);
                    drawn_row = cv::Mat();
                }
            }
        }
        t = now_s() - state.t0;
        if (t >= next_write) {
            write_atomic(out, with_front(game.score_json(), hwnd));
            next_write = t + 0.2;
            std::error_code ec;
            if (std::filesystem::exists(stop_file, ec)) state.quit = true;
        }
        const double wait = std::max(0.0, std::min(next_frame, next_write) - (now_s() - state.t0));
        // While a jump waits to show, the screen is looked at every millisecond.
        const double cap = drawn_row.empty() ? 0.005 : 0.001;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min(wait, cap) * 1000), QS_ALLINPUT);
    }
    game.advance(now_s() - state.t0);
    write_atomic(out, with_front(game.score_json(), hwnd));
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
    return 0;
}
