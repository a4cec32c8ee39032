#pragma once
// The opt-in picture recorder of the fishing minigame. While the user consents, the fishing
// loop hands it every captured picture with its FrameMeta and every game key event; it keeps a
// small history in memory only (8 shrunk pictures, at most one every 0.25 s, and 150 key
// events). A report is started by F10 ("manual") or by itself when badges stay unreadable
// for 0.5 s or the pressed letter is still read 0.75 s later; it collects pictures for one
// more second, then its own worker thread encodes and uploads it through `sender`.
//
// Every operation runs on the GUI thread and never waits: a report that finds the upload
// queue full is dropped with a text, and a status text that finds `messages` full is lost.
// Nothing is written to disk. The worker survives every failure of a job and never stops.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "core/bounded_queue.h"
#include "core/clock.h"
#include "core/json_text.h"

namespace diagnostics {

inline constexpr std::size_t FRAME_CAPACITY = 8;
inline constexpr std::size_t EVENT_CAPACITY = 150;
inline constexpr std::size_t REPORT_FRAMES = 12;
inline constexpr std::size_t MESSAGE_CAPACITY = 12;
inline constexpr double SAMPLE_EVERY = 0.25;
inline constexpr double COLLECT_FOR = 1.0;
inline constexpr double REPORT_SPACING = 60.0;
inline constexpr double KEYS_BEFORE = 2.5;
inline constexpr double UNREADABLE_AFTER = 0.5;
inline constexpr double PERSISTED_AFTER = 0.75;
inline constexpr std::size_t REPORT_BYTE_LIMIT = 1'500'000;
inline constexpr int JPEG_QUALITY = 65;
// How long the recorder's end waits for its worker to put down the report in hand.
inline constexpr double END_WAIT = 3.0;

inline constexpr const char* SPACING_TEXT = "รายงานภาพ: รออย่างน้อย 60 วินาทีระหว่างรายงาน";
inline constexpr const char* NO_PICTURE_TEXT = "รายงานภาพ: ยังไม่มีภาพมินิเกม ให้เริ่ม PLAY หรือ Preview ก่อน";
inline constexpr const char* COLLECTING_TEXT = "รายงานภาพ: กำลังเก็บช่วงหลังเหตุการณ์…";
inline constexpr const char* QUEUE_FULL_TEXT = "รายงานภาพ: คิวส่งเต็ม ข้ามรายงานนี้";
inline constexpr const char* SENT_TEXT = "ส่งรายงานภาพแล้ว: ";
inline constexpr const char* FAILED_TEXT = "ส่งรายงานภาพไม่สำเร็จ: ";
inline constexpr const char* TOO_LARGE_TEXT = "ภาพรายงานใหญ่เกินขนาดที่กำหนด";
inline constexpr const char* NOT_CONFIRMED_TEXT = "ไม่ได้รับการยืนยันจากเซิร์ฟเวอร์";
inline constexpr const char* NO_ID_TEXT = "คำตอบไม่มีรหัสรายงาน";

// Uploads one image report and returns the service answer; called on the worker thread only.
using Sender = std::function<core::Json(const core::Json& report)>;

// One kept picture: never changed once made, shared between the history and a report.
struct FrameEntry {
    cv::Mat picture;  // RGB, fits within 960 x 480
    core::Json meta;  // the FrameMeta, then monotonic, wall_time and version
};

struct ReportJob {
    std::string reason;
    double trigger_monotonic = 0;  // rounded to 4 decimals
    double captured_at = 0;        // wall clock
    std::vector<std::shared_ptr<const FrameEntry>> frames;
    double deadline = 0;
    long long generation = 0;
    std::vector<core::Json> keys;  // set at the hand-over
};

// The name a game key has in the reports: "A", "D", "Space", "W", "E", "R", else its digits.
std::string key_name(int scan);

// The picture shrunk (bicubic, aspect kept) to fit within 960 x 480; a copy either way.
cv::Mat shrink(const cv::Mat& picture);

// The image report of a job, pictures encoded as Base64 JPEG (quality 65). Throws on an
// encoding failure.
core::Json image_report(const ReportJob& job);

// The size of the report as the service client sends it (pure-ASCII compact JSON).
std::size_t report_bytes(const core::Json& report);

class Recorder {
public:
    // Starts the worker thread at once. `clock` must outlive the recorder.
    explicit Recorder(Sender sender, const core::Clock& clock = core::system_clock());
    // Drops the reports still waiting and lets the worker go, waiting up to END_WAIT seconds
    // for the one in hand: cut off by the process's exit, an encode would crash in the image
    // library's own teardown. An upload that takes longer ends with the process.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool enabled() const { return shared_->enabled.load(); }

    void consent(bool on);
    void key(int scan, bool down, bool accepted = true);
    // Keeps a shrunk copy of its own, so the caller may reuse the picture's buffer at once.
    // Throws what copying or scaling the picture throws; what it changed before stays.
    void observe(const cv::Mat& image, const core::Json& meta);
    bool trigger(const std::string& reason);
    void flush(bool force = false);
    void end_round();
    void message(const std::string& text);

    // The status texts for the fishing tab, oldest first; the fishing run takes them all.
    core::BoundedQueue<std::string>& messages() { return shared_->messages; }

    // For tests: what is held now.
    const std::deque<std::shared_ptr<const FrameEntry>>& frames() const { return frames_; }
    const std::deque<core::Json>& events() const { return events_; }
    const std::optional<ReportJob>& pending() const { return pending_; }

private:
    // What the worker shares with the GUI thread; outlives the recorder while the worker runs.
    struct Shared {
        Shared(Sender s) : sender(std::move(s)) {}
        Sender sender;
        std::atomic<bool> enabled{false};
        std::atomic<long long> generation{0};
        core::BoundedQueue<ReportJob> jobs{1};
        core::BoundedQueue<std::string> messages{MESSAGE_CAPACITY};
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;  // the worker has left its loop
    };
    static void work(std::shared_ptr<Shared> shared);
    void check_triggers(const core::Json& meta, double now);

    const core::Clock& clock_;
    std::shared_ptr<Shared> shared_;
    std::deque<std::shared_ptr<const FrameEntry>> frames_;
    std::deque<core::Json> events_;
    std::optional<ReportJob> pending_;
    double last_sample_ = -100;
    double last_trigger_ = -100;
    std::optional<double> unknown_since_;
    std::optional<double> sent_since_;
    std::optional<std::string> sent_label_;
};

}  // namespace diagnostics
