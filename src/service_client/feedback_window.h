#pragma once
// The report window: the user reads, edits and sends a written message to the maker's admins.
// Only the text in the box goes out (with the machine identifier, under the user's
// credential); each send runs on a thread of its own and the window polls for its result
// every 300 ms. Not modal; several may be open at once, each with its own state.
//
//   service_client::feedback_window(app.root, summary, service_client::feedback_sender(client));
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/json_text.h"
#include "service_client/client.h"
#include "tk/interp.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace service_client {

inline constexpr const char* FEEDBACK_TITLE = "ส่งรายงานให้แอดมิน";
inline constexpr const char* LENGTH_TEXT = "กรอกข้อความ 1–4000 ตัวอักษร";
inline constexpr const char* DELIVERED_TEXT = "ส่งรายงานแล้ว";
inline constexpr const char* NOT_DELIVERED_TEXT = "ส่งรายงานไม่ได้";
inline constexpr std::size_t MESSAGE_LIMIT = 4000;
inline constexpr int POLL_MS = 300;

// Posts one message and returns the service answer; runs on the send's own thread.
using FeedbackSender = std::function<core::Json(const std::string& text)>;

// The sender over `client`: {"machine", "message"} to FEEDBACK_ROUTE.
FeedbackSender feedback_sender(std::shared_ptr<const Client> client);

// The box's text without white space at either end (Unicode white space, line ends included).
std::string trimmed(const std::string& text);

class FeedbackWindow : public std::enable_shared_from_this<FeedbackWindow> {
public:
    // Builds and shows the window; it lives until the user closes it. GUI thread.
    static std::shared_ptr<FeedbackWindow> open(const tk::Widget& parent, const std::string& prefill,
                                                FeedbackSender sender);

    tk::Widget window;
    tk::Widget message;  // the plain text box
    tk::Widget button;
    tk::StringVar status;

    // The button's command: checks the text and starts a send.
    void send();
    // Shows the newest result, if any, and re-arms itself while the window exists.
    void poll();

private:
    struct Results {
        std::mutex mutex;
        std::vector<std::string> texts;
    };

    FeedbackWindow(tk::Interp& in, FeedbackSender sender);

    FeedbackSender sender_;
    std::shared_ptr<Results> results_ = std::make_shared<Results>();
    tk::Command send_command_;
    tk::Timer timer_;
};

// Opens one report window; returns at once.
void feedback_window(const tk::Widget& parent, const std::string& prefill, FeedbackSender sender);

}  // namespace service_client
