#include "app/CaptionLines.h"

namespace app {

QStringList captionLines(const QString& caption, const QFontMetrics& metrics, int width, int maxLines)
{
    // The caption's parts: a line may end after a blank, or after a "\\"
    // that ends a name (not one of the two that open a network path).
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const bool blank = caption[i] == u' ';
        const bool separator = caption[i] == u'\\' && i > 0 && caption[i - 1] != u'\\' && caption[i - 1] != u' '
            && (i + 1 == caption.size() || caption[i + 1] != u'\\');
        if (blank || separator) {
            parts << caption.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < caption.size())
        parts << caption.mid(start);

    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (line.isEmpty() || metrics.horizontalAdvance(line + parts[i]) <= width) {
            line += parts[i];
            continue;
        }
        if (lines.size() + 1 == maxLines) {
            // The last line takes the rest.
            line += parts.mid(i).join(QString());
            break;
        }
        lines << line;
        line = parts[i];
    }
    if (!line.isEmpty())
        lines << line;
    for (QString& text : lines)
        text = metrics.elidedText(text.trimmed(), Qt::ElideRight, width);
    return lines;
}

} // namespace app
