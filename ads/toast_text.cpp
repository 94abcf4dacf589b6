/*
 * An English game scans the table for an exact match; the first row wins.
 */
#include "ads/toast_text.h"

namespace hoist {

std::string ToastInLanguage(std::string_view text, bool chinese) {
    if (!chinese)
        for (const auto& [zh, en] : kToastTexts)
            if (text == zh) return std::string(en);
    return std::string(text);
}

}  // namespace hoist
