#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace app {

// A drive caption in at most maxLines lines of width pixels: lines break
// only after the blank behind the letter and between the parts of a network
// path (never inside "\\" or a name); what does not fit is elided.
QStringList captionLines(const QString& caption, const QFontMetrics& metrics, int width, int maxLines);

} // namespace app
