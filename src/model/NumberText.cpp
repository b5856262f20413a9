#include "model/NumberText.h"

namespace orvane {

std::string_view withoutPlusSign(std::string_view text) {
    if (text.size() >= 2 && text[0] == '+' && text[1] != '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

} // namespace orvane
