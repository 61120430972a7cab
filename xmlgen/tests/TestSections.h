#pragma once
// A few posting sections for the tests, written in the section form: the
// forecast, the commitment with its reversal, the appropriation with a
// creditor, the grouped depreciation, the transfer with its bank movement,
// the payables reclassification and the year's closing.
#include <vector>

#include "xmlgen/PostingSections.h"

namespace xmlgen::testing {

std::vector<PostingSection> testSections();

}  // namespace xmlgen::testing
