/*
 * Reports a label only when it differs from the last one sent, which is forgotten after a gap.
 */
#include "key_prompts/latch.h"

namespace key_prompts {

std::optional<std::string> PromptLatch::update(const std::optional<std::string>& label, double now) {
    // Tested before last_seen moves to now, which would hide the gap.
    if (last_seen && now - *last_seen >= 0.25) sent.reset();
    if (!label) return std::nullopt;
    last_seen = now;
    if (label == sent) return std::nullopt;
    sent = label;
    return label;
}

}  // namespace key_prompts
