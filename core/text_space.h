#pragma once

#include <QStringView>

#include <string_view>

namespace zelvo {

/// The text without white space at either end: the separators between words
/// (is_token_space).
QStringView trim_token_space(QStringView text) noexcept;

/// The same for UTF-8 text; bytes that form no character count as no white space.
std::string_view trim_token_space(std::string_view text) noexcept;

} // namespace zelvo
