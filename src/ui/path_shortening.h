#pragma once
// Shortening of a path to a width in pixels: leading folder names are replaced one
// after the other by "..." until the text fits or only the last name is left; the
// last name itself is never cut.
#include <QString>
#include <functional>

class QFontMetrics;

namespace zw::ui {

// measure returns the width of a text in pixels.
QString ShortenPath(const QString& path, int maxWidth,
                    const std::function<int(const QString&)>& measure);
QString ShortenPath(const QString& path, int maxWidth, const QFontMetrics& metrics);

}  // namespace zw::ui
