// Posting sections 1 to 10 of the posting file.
#include "xmlgen/PostingSections.h"

namespace xmlgen {

std::vector<PostingSection> sections01to10() {
  return {};
}

}  // namespace xmlgen
