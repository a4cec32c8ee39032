#pragma once
// Greedy decoding of a CTC text-recognition output, as PP-OCR models define it: class 0 is
// the blank, classes 1..K are the key list's characters, class K+1 is a space.
#include <cstddef>
#include <string>
#include <vector>

#include "food_water/recogniser.h"

namespace food_water {

// probs: steps x classes probabilities, row-major. At each step the most likely class is
// taken; a class equal to the step before collapses into it, blanks are dropped. The score
// is the mean probability of the kept characters, 0 when none is kept. Throws
// std::invalid_argument when a class has no character (the key list does not fit the model).
TextLine ctc_greedy_decode(const float* probs, std::size_t steps, std::size_t classes,
                           const std::vector<std::string>& keys);

}  // namespace food_water
