#pragma once

#include <QStringView>

#include <optional>

namespace zelvo {

/// 2.2 after a sentence end (. ! ?), 1.35 after a clause mark (, ; : — – -), else 1.0.
/// Only the token's last character counts.
double punctuation_multiplier(QStringView token) noexcept;

/// The token read as a plain number: one leading currency sign ($ € £ ¥), a sign, digits of
/// any script with exact comma grouping, a fraction, an exponent, then only closing
/// punctuation (. , ; : ! ? % ) " ' ]). No value when the token is anything else.
/// An exponent beyond the range of a double gives infinity.
std::optional<double> parse_token_as_number(QStringView token);

/// factor when enabled, factor > 1 and the token is a number greater than 1000; else 1.0.
double large_number_delay_multiplier(QStringView token, bool enabled, double factor);

/// How long a token stays on screen, in milliseconds: speed_value (words per minute, cut
/// toward zero and held to 30..1200) gives the base delay, multiplied by the punctuation and
/// long-number multipliers; the whole part, at least 15.
int word_delay_ms(double speed_value, bool long_number_pause, double factor, QStringView token);

} // namespace zelvo
