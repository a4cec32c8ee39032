#include "diagnostics/recorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app_version/version.h"
#include "core/attempts.h"
#include "core/base64.h"
#include "core/rounding.h"
#include "core/utf8.h"
#include "service_client/client.h"

namespace diagnostics {
namespace {

constexpr int MAX_WIDTH = 960;
constexpr int MAX_HEIGHT = 480;

double round4(double x) { return core::round_places(x, 4); }

bool non_empty_text(const core::Json& meta, const char* key) {
    const auto it = meta.find(key);
    return it != meta.end() && it->is_string() && !it->get<std::string>().empty();
}

// The meta with these three set, keeping the place of a field of the same name.
core::Json stamped_meta(const core::Json& meta, double monotonic, double wall) {
    core::Json out = meta.is_object() ? meta : core::Json::object();
    out["monotonic"] = round4(monotonic);
    out["wall_time"] = wall;
    out["version"] = app_version::VERSION;
    return out;
}

}  // namespace

std::string key_name(int scan) {
    switch (scan) {
        case 30: return "A";
        case 32: return "D";
        case 57: return "Space";
        case 17: return "W";
        case 18: return "E";
        case 19: return "R";
        default: return std::to_string(scan);
    }
}

cv::Mat shrink(const cv::Mat& picture) {
    if (picture.empty()) throw std::invalid_argument("an empty picture");
    cv::Mat rgb;
    if (picture.channels() == 4)
        cv::cvtColor(picture, rgb, cv::COLOR_RGBA2RGB);
    else if (picture.channels() == 1)
        cv::cvtColor(picture, rgb, cv::COLOR_GRAY2RGB);
    else
        rgb = picture;
    const double scale = std::min({1.0, static_cast<double>(MAX_WIDTH) / rgb.cols, static_cast<double>(MAX_HEIGHT) / rgb.rows});
    if (scale >= 1.0) return rgb.clone();
    const int w = std::clamp(static_cast<int>(std::lround(rgb.cols * scale)), 1, MAX_WIDTH);
    const int h = std::clamp(static_cast<int>(std::lround(rgb.rows * scale)), 1, MAX_HEIGHT);
    cv::Mat out;
    cv::resize(rgb, out, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
    return out;
}

core::Json image_report(const ReportJob& job) {
    core::Json frames = core::Json::array();
    for (const auto& entry : job.frames) {
        cv::Mat bgr;
        cv::cvtColor(entry->picture, bgr, cv::COLOR_RGB2BGR);
        std::vector<unsigned char> jpeg;
        if (!cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, JPEG_QUALITY}))
            throw std::runtime_error("JPEG encoding failed");
        frames.push_back({{"jpeg", core::base64_encode(std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()))},
                          {"meta", entry->meta}});
    }
    core::Json keys = core::Json::array();
    for (const auto& k : job.keys) keys.push_back(k);
    return {{"schema", 1},
            {"consent", true},
            {"reason", job.reason},
            {"captured_at", job.captured_at},
            {"trigger_monotonic", job.trigger_monotonic},
            {"version", app_version::VERSION},
            {"frames", std::move(frames)},
            {"keys", std::move(keys)}};
}

std::size_t report_bytes(const core::Json& report) { return core::dump(report, core::JsonText::Ascii).size(); }

Recorder::Recorder(Sender sender, const core::Clock& clock)
    : clock_(clock), shared_(std::make_shared<Shared>(std::move(sender))) {
    std::thread(&Recorder::work, shared_).detach();
}

Recorder::~Recorder() {
    ++shared_->generation;
    shared_->jobs.close();
    std::unique_lock lock(shared_->lock);
    shared_->ended.wait_for(lock, std::chrono::duration<double>(END_WAIT), [this] { return shared_->done; });
}

void Recorder::consent(bool on) {
    shared_->enabled = on;
    ++shared_->generation;
    frames_.clear();
    events_.clear();
    pending_.reset();
    unknown_since_.reset();
    sent_since_.reset();
    sent_label_.reset();
}

void Recorder::key(int scan, bool down, bool accepted) {
    if (!enabled()) return;
    events_.push_back({{"monotonic", round4(clock_.monotonic())},
                       {"key", key_name(scan)},
                       {"down", down},
                       {"accepted_by_windows", accepted}});
    if (events_.size() > EVENT_CAPACITY) events_.pop_front();
}

void Recorder::observe(const cv::Mat& image, const core::Json& meta) {
    if (!enabled()) return;
    const double now = clock_.monotonic();
    if (now - last_sample_ < SAMPLE_EVERY) return;
    last_sample_ = now;
    auto entry = std::make_shared<const FrameEntry>(FrameEntry{shrink(image), stamped_meta(meta, now, clock_.wall())});
    frames_.push_back(entry);
    if (frames_.size() > FRAME_CAPACITY) frames_.pop_front();
    if (pending_ && pending_->frames.size() < REPORT_FRAMES) pending_->frames.push_back(entry);
    check_triggers(entry->meta, now);
    flush();
}

void Recorder::check_triggers(const core::Json& meta, double now) {
    const auto preview = meta.find("preview");
    const auto rail = meta.find("rail");
    const bool previewing = preview != meta.end() && preview->is_boolean() && preview->get<bool>();
    const bool rail_seen = rail != meta.end() && rail->is_boolean() && rail->get<bool>();
    if (previewing || !rail_seen) {
        unknown_since_.reset();
        sent_since_.reset();
        return;
    }

    long long candidates = 0;
    if (const auto c = meta.find("candidate_count"); c != meta.end() && c->is_number()) candidates = c->get<long long>();
    if (candidates > 0 && !non_empty_text(meta, "label")) {
        if (!unknown_since_) unknown_since_ = now;
        if (now - *unknown_since_ >= UNREADABLE_AFTER) trigger("unreadable_prompt");
    } else {
        unknown_since_.reset();
    }

    const auto latched = meta.find("latched");
    if (non_empty_text(meta, "label") && latched != meta.end() && *latched == meta.at("label")) {
        const std::string label = meta.at("label").get<std::string>();
        if (sent_label_ != label || !sent_since_) {
            sent_label_ = label;
            sent_since_ = now;
        }
        if (now - *sent_since_ >= PERSISTED_AFTER) trigger("prompt_persisted_after_input");
    } else {
        sent_since_.reset();
        sent_label_.reset();
    }
}

bool Recorder::trigger(const std::string& reason) {
    const double now = clock_.monotonic();
    if (!enabled()) return false;
    const bool manual = reason == "manual";
    if (pending_ || now - last_trigger_ < REPORT_SPACING) {
        if (manual) message(SPACING_TEXT);
        return false;
    }
    if (frames_.empty()) {
        if (manual) message(NO_PICTURE_TEXT);
        return false;
    }
    last_trigger_ = now;
    ReportJob job;
    job.reason = reason;
    job.trigger_monotonic = round4(now);
    job.captured_at = clock_.wall();
    job.frames.assign(frames_.begin(), frames_.end());
    job.deadline = now + COLLECT_FOR;
    job.generation = shared_->generation.load();
    pending_ = std::move(job);
    message(COLLECTING_TEXT);
    return true;
}

void Recorder::flush(bool force) {
    if (!pending_) return;
    if (!force && clock_.monotonic() < pending_->deadline) return;
    ReportJob job = std::move(*pending_);
    pending_.reset();
    const double from = job.trigger_monotonic - KEYS_BEFORE;
    for (const core::Json& e : events_)
        if (e.at("monotonic").get<double>() >= from) job.keys.push_back(e);
    if (!shared_->jobs.try_put(std::move(job))) message(QUEUE_FULL_TEXT);
}

void Recorder::end_round() {
    flush(true);
    frames_.clear();
    unknown_since_.reset();
    sent_since_.reset();
    sent_label_.reset();
}

void Recorder::message(const std::string& text) { shared_->messages.try_put(text); }

void Recorder::work(std::shared_ptr<Shared> shared) {
    auto current = [&](const ReportJob& job) { return shared->enabled.load() && job.generation == shared->generation.load(); };
    while (auto job = shared->jobs.take()) {
        if (!current(*job)) continue;
        try {
            const core::Json report = image_report(*job);
            if (report_bytes(report) > REPORT_BYTE_LIMIT) throw std::runtime_error(TOO_LARGE_TEXT);
            if (!current(*job)) continue;
            const core::Json answer = shared->sender(report);
            const auto ok = answer.is_object() ? answer.find("ok") : answer.end();
            if (!answer.is_object() || ok == answer.end() || !service_client::truthy(*ok))
                throw std::runtime_error(NOT_CONFIRMED_TEXT);
            const auto id = answer.find("id");
            if (id == answer.end() || !id->is_string()) throw std::runtime_error(NO_ID_TEXT);
            const std::u32string points = core::decode_utf8(id->get<std::string>());
            shared->messages.try_put(SENT_TEXT + core::encode_utf8(points.substr(0, 8)));
        } catch (...) {
            shared->messages.try_put(FAILED_TEXT + core::message_of(std::current_exception()));
        }
    }
    {
        std::lock_guard lock(shared->lock);
        shared->done = true;
    }
    shared->ended.notify_all();
}

}  // namespace diagnostics
