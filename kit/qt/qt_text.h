// qt_text: texts across the Qt boundary. The suite's texts are bytes: UTF-8 where
// they are valid UTF-8 (resource files), else Latin-1 (the library's "Å" 0xC5).
// Text from Qt comes back as Latin-1 when every character fits, else as UTF-8.
#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace kit::qt {

inline bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

inline QString to_q(std::string_view s) {
  return valid_utf8(s) ? QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))
                       : QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string from_q(const QString& s) {
  bool latin = true;
  bool ascii = true;
  for (QChar c : s) {
    if (c.unicode() > 0xff) latin = false;
    if (c.unicode() > 0x7f) ascii = false;
  }
  const QByteArray b = latin && !ascii ? s.toLatin1() : s.toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace kit::qt
