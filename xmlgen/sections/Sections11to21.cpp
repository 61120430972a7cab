// Posting sections 11 to 21 of the posting file.
#include "xmlgen/PostingSections.h"

namespace xmlgen {

std::vector<PostingSection> sections11to21() {
  return {};
}

}  // namespace xmlgen
