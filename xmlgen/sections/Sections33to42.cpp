// Posting sections 33 to 42 of the posting file.
#include "xmlgen/PostingSections.h"

namespace xmlgen {

std::vector<PostingSection> sections33to42() {
  return {};
}

}  // namespace xmlgen
