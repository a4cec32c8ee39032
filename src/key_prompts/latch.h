#pragma once
// One report per appearance of a prompt: a badge stays on screen for many frames, and the
// key it asks for is to be pressed once. One thread at a time; times are monotonic seconds.
#include <optional>
#include <string>

namespace key_prompts {

class PromptLatch {
public:
    // The label when it is newly shown, else none. The latch opens again at the first update
    // 0.25 s or more after the last frame that gave a label, with or without a label in it.
    std::optional<std::string> update(const std::optional<std::string>& label, double now);

    std::optional<std::string> sent;   // the label last reported
    std::optional<double> last_seen;   // time of the last frame that gave a label
};

}  // namespace key_prompts
