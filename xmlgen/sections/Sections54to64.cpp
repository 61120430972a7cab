// Posting sections 54 to 64 of the posting file.
#include "xmlgen/PostingSections.h"

namespace xmlgen {

std::vector<PostingSection> sections54to64() {
  return {};
}

}  // namespace xmlgen
