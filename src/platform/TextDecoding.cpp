/*
 * Decodes bytes to UTF-8 with Qt's QStringDecoder, in one of three ways: by byte-order mark, by a
 * named character set, or from quoted-printable escapes. Both decoder paths go through a QString
 * and convert it back with toStdString, which yields UTF-8.
 */
#include "platform/TextDecoding.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include "platform/Text.h"

namespace vt {

namespace {

std::string decodedToUtf8(QStringDecoder& decoder, std::string_view bytes) {
  const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return text.toStdString();
}

}  // namespace

FileText readByByteOrderMark(std::string_view bytes) {
  const auto encoding = QStringConverter::encodingForData(
      QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // When no mark is recognised, the bytes pass through unchanged and the result is not marked.
  if (!encoding) {
    return {std::string(bytes), false};
  }
  QStringDecoder decoder(*encoding);  // drops the mark
  return {decodedToUtf8(decoder, bytes), true};
}

std::optional<std::string> toUtf8(std::string_view bytes, std::string_view charset) {
  // The name is copied into a std::string because the decoder takes a NUL-terminated name, and a
  // string_view need not end in one.
  QStringDecoder decoder(std::string(charset).c_str());
  if (!decoder.isValid()) {
    return std::nullopt;
  }
  return decodedToUtf8(decoder, bytes);
}

std::string decodeQuotedPrintable(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the "=", and the bounds check comes before either digit
    // is read, so "=4" at the very end stays as written.
    const int high = text[i] == '=' && i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
    const int low = high >= 0 ? hexDigitValue(text[i + 2]) : -1;
    if (low < 0) {
      decoded += text[i];
      continue;
    }
    // "=3D" gives 3*16+13 = 61, which is "=", and i then skips past the two digits.
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

}  // namespace vt
