/*
 * Carries a typed message from the GUI thread to a send thread and brings the result text back.
 * The button's command trims and checks the text, then starts a detached thread that holds its own
 * copies of the sender and the text and shares only the mutex-guarded results. A repeating timer
 * collects a result, shows it and enables the button again. The timer's callback also owns the
 * window object, which therefore outlives open() and goes after a poll finds the window closed.
 */
#include "service_client/feedback_window.h"

#include <exception>
#include <thread>

#include "core/utf8.h"

namespace service_client {
namespace {

// Tested on code points, so the C locale plays no part. U+200B, the zero-width space, lies just
// past the 0x2000 range and is not trimmed.
bool white(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// What a send thread hands back: the outcome, or the failure's own text.
std::string outcome(const FeedbackSender& sender, const std::string& text) {
    // An exception that leaves a thread's function ends the program, so whatever the sender throws
    // becomes text here.
    try {
        const core::Json answer = sender(text);
        // The answer may be any JSON type; an array or a bare number has no member "ok" to look
        // up.
        if (!answer.is_object()) return BAD_ANSWER_TEXT;
        const auto ok = answer.find("ok");
        return ok != answer.end() && truthy(*ok) ? DELIVERED_TEXT : NOT_DELIVERED_TEXT;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return NOT_DELIVERED_TEXT;
    }
}

}  // namespace

FeedbackSender feedback_sender(std::shared_ptr<const Client> client) {
    return [client = std::move(client)](const std::string& text) {
        // Runs on the send's thread, once per message; machine and credential come from the same
        // reading.
        const Identity who = client->identity();
        const core::Json message = {{"machine", who.machine}, {"message", text}};
        return client->request(FEEDBACK_ROUTE, message, who.credential);
    };
}

std::string trimmed(const std::string& text) {
    // Trimming needs code points, since U+3000 takes three bytes in UTF-8. For two spaces, "hi"
    // and a line end, b stops at 2 and e at 4.
    const std::u32string t = core::decode_utf8(text);
    std::size_t b = 0, e = t.size();
    while (b < e && white(t[b])) ++b;
    while (e > b && white(t[e - 1])) --e;
    return core::encode_utf8(t.substr(b, e - b));
}

FeedbackWindow::FeedbackWindow(tk::Interp& in, FeedbackSender sender) : status(in), sender_(std::move(sender)) {}

std::shared_ptr<FeedbackWindow> FeedbackWindow::open(const tk::Widget& parent, const std::string& prefill,
                                                     FeedbackSender sender) {
    tk::Interp& in = parent.interp();
    // The shared pointer must own the object before the weak handle below is made and before
    // poll() calls shared_from_this().
    std::shared_ptr<FeedbackWindow> w(new FeedbackWindow(in, std::move(sender)));
    w->window = parent.make("toplevel", "");
    in.call({"wm", "title", w->window.path(), FEEDBACK_TITLE});
    in.call({"wm", "geometry", w->window.path(), "650x360"});
    w->window
        .make("ttk::label", "note",
              {"-justify", "center", "-text",
               "ส่งเฉพาะข้อความในช่องนี้ ไปให้แอดมินพร้อมรหัสเครื่อง (แก้ไข/ลบข้อความได้ก่อนกดส่ง)\n"
               "ไม่แนบภาพหน้าจอหรือไฟล์จากเครื่องโดยอัตโนมัติ"})
        .pack({"-pady", 12});
    w->message = w->window.make("text", "message", {"-height", 10, "-width", 70, "-wrap", "word"});
    w->message.pack({"-padx", 14});
    if (!prefill.empty()) w->message.call({"insert", "1.0", prefill});
    w->window.make("ttk::label", "status", {"-textvariable", w->status.name()}).pack({"-pady", 8});
    // The window's own object runs the command; a weak handle, so the button keeps nothing alive.
    std::weak_ptr<FeedbackWindow> weak = w;
    w->send_command_ = in.command(
        [weak] {
            if (auto self = weak.lock()) self->send();
        },
        "report send");
    w->button = w->window.make("ttk::button", "send", {"-text", "ยืนยันส่งข้อความนี้", "-command", w->send_command_.script()});
    w->button.pack();
    // The timer holds the window's object for as long as the window polls.
    w->timer_ = in.after(POLL_MS, [self = w] { self->poll(); });
    return w;
}

void FeedbackWindow::send() {
    // Tk adds a newline of its own before "end", so an empty box gives "\n" and only the trim
    // brings its length to 0.
    const std::string text = trimmed(message.call({"get", "1.0", "end"}).str());
    // The limit counts code points, not bytes: 4000 Thai letters pass although they take 12000
    // bytes.
    const std::size_t length = core::decode_utf8(text).size();
    if (length == 0 || length > MESSAGE_LIMIT) {
        status.set(LENGTH_TEXT);
        return;
    }
    button.configure({"-state", "disabled"});
    // The thread touches no widget: its only way back is `results`.
    std::thread([sender = sender_, results = results_, text] {
        // The request finishes before the lock is taken, so a slow server cannot hold up poll() at
        // the mutex.
        std::string result = outcome(sender, text);
        std::lock_guard<std::mutex> lock(results->mutex);
        results->texts.push_back(std::move(result));
    }).detach();
}

void FeedbackWindow::poll() {
    if (!window.exists()) return;  // closed: no further timer, and this object goes
    std::string shown;
    bool got = false;
    {
        std::lock_guard<std::mutex> lock(results_->mutex);
        if (!results_->texts.empty()) {
            shown = std::move(results_->texts.back());
            results_->texts.pop_back();
            got = true;
        }
    }
    if (got) {
        status.set(shown);
        button.configure({"-state", "normal"});
    }
    // The timer fires once, so each poll arms the next.
    timer_ = window.interp().after(POLL_MS, [self = shared_from_this()] { self->poll(); });
}

void feedback_window(const tk::Widget& parent, const std::string& prefill, FeedbackSender sender) {
    FeedbackWindow::open(parent, prefill, std::move(sender));
}

}  // namespace service_client
