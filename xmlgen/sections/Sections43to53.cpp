// Posting sections 43 to 53 of the posting file.
#include "xmlgen/PostingSections.h"

namespace xmlgen {

std::vector<PostingSection> sections43to53() {
  return {};
}

}  // namespace xmlgen
