/*
 * Turns a text model's per-step class probabilities into a string and a mean score in one pass
 * over the steps.
 */
#include "food_water/ctc_decode.h"

#include <stdexcept>

namespace food_water {

TextLine ctc_greedy_decode(const float* probs, std::size_t steps, std::size_t classes,
                           const std::vector<std::string>& keys) {
    if (classes != keys.size() + 2)
        throw std::invalid_argument("text recogniser: the key list does not fit the model (" +
                                    std::to_string(keys.size()) + " keys for " +
                                    std::to_string(classes) + " classes)");
    TextLine line;
    double sum = 0;
    std::size_t kept = 0;
    std::size_t previous = 0;
    for (std::size_t t = 0; t < steps; ++t) {
        const float* row = probs + t * classes;
        std::size_t best = 0;
        for (std::size_t c = 1; c < classes; ++c)
            if (row[c] > row[best]) best = c;
        // previous is updated on blanks too, so a blank separates equal characters: the classes 5,
        // 5, 0, 5 give two characters, not one.
        const bool repeat = t > 0 && best == previous;
        previous = best;
        if (best == 0 || repeat) continue;
        // Class 1 is keys[0]. After the size check above, the one class beyond the list is
        // keys.size() + 1, the space.
        line.text += best <= keys.size() ? keys[best - 1] : std::string(" ");
        sum += row[best];
        ++kept;
    }
    line.score = kept ? sum / static_cast<double>(kept) : 0.0;
    return line;
}

}  // namespace food_water
