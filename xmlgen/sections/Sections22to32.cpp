// Posting sections 22 to 32 of the posting file.
#include "xmlgen/PostingSections.h"

namespace xmlgen {

std::vector<PostingSection> sections22to32() {
  return {};
}

}  // namespace xmlgen
