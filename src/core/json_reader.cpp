/*
 * Parses JSON through the library's event interface and assembles the value itself, so that depth
 * can be checked before a container is opened. A stack holds pointers to the containers still
 * open; a new value goes into the top one, or becomes the root when the stack is empty. A handler
 * that returns false ends the parse, and the half-built value goes away with the builder.
 */
#include "core/json_reader.h"

#include <string>
#include <vector>

namespace core {
namespace {

// Builds the value without recursion and stops at the first container past the bound.
class BoundedBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit BoundedBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

    bool null() override { return put(Json(nullptr)) != nullptr; }
    bool boolean(bool v) override { return put(Json(v)) != nullptr; }
    bool number_integer(number_integer_t v) override { return put(Json(v)) != nullptr; }
    bool number_unsigned(number_unsigned_t v) override { return put(Json(v)) != nullptr; }
    bool number_float(number_float_t v, const string_t&) override { return put(Json(v)) != nullptr; }
    bool string(string_t& v) override { return put(Json(std::move(v))) != nullptr; }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& k) override {
        key_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    Json take() { return std::move(root_); }

private:
    // The returned pointer stays valid while it is on the stack: values go only into the innermost
    // container, so its parents cannot grow and move it.
    Json* put(Json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        Json& slot = top[key_];
        slot = std::move(v);
        return &slot;
    }
    bool open(Json&& container) {
        // With max_depth 2, "[[1]]" passes, while "[[[" stops at the third bracket because two are
        // already open.
        if (stack_.size() >= max_depth_) return false;
        stack_.push_back(put(std::move(container)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    std::size_t max_depth_;
    Json root_;
    std::vector<Json*> stack_;
    std::string key_;
};

}  // namespace

std::optional<Json> parse_json_bounded(std::string_view text, std::size_t max_depth) {
    // The library skips a byte-order mark by itself, so it has to be refused before parsing.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
    BoundedBuilder builder(max_depth);
    try {
        // The final true makes any text after the value an error.
        if (!Json::sax_parse(text, &builder, Json::input_format_t::json, true)) return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return builder.take();
}

}  // namespace core
