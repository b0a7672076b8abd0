#include "app/Widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace app {

namespace {

// The frame around a window. Before the window manager framed it the
// window does not know it: a title bar and thin borders are reckoned with.
QMargins frameOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    if (frame != inside)
        return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                frame.bottom() - inside.bottom()};
    if (window.windowFlags() & Qt::FramelessWindowHint)
        return {};
    const int border = 4;
    return {border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + border, border, border};
}

} // namespace

void centreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window.geometry().marginsAdded(frameOf(window));
    frame.moveCenter(area.center());
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    window.move(frame.topLeft());
}

QSize roomOnScreen(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().marginsRemoved(frameOf(window)).size();
}

void fitOnScreen(QWidget& window)
{
    window.resize(window.size().boundedTo(roomOnScreen(window)));
    centreOnScreen(window);
}

QFont arialFont(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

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

namespace {

// Draws a drive entry in its cell: the caption in lines of its own making,
// and no highlight while the list does not have the focus.
class DriveEntryDelegate : public QStyledItemDelegate {
public:
    explicit DriveEntryDelegate(DriveListView* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return list_->gridSize(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem entry(option);
        if (!list_->hasFocus())
            entry.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, entry, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int margin = list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1;
        option->features &= ~QStyleOptionViewItem::WrapText;
        option->text = captionLines(option->text, option->fontMetrics, list_->gridSize().width() - 2 * margin,
                                    DriveListView::CaptionLines)
                           .join(QChar::LineSeparator);
    }

private:
    DriveListView* list_;
};

} // namespace

DriveListView::DriveListView(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new DriveEntryDelegate(this));
    setWordWrap(false);
    connect(this, &QAbstractItemView::iconSizeChanged, this, &DriveListView::sizeCells);
    sizeCells();
}

// The cell holds the icon and two lines of caption in the list's font.
void DriveListView::sizeCells()
{
    setGridSize(QSize(CellWidth, iconSize().height() + CaptionLines * fontMetrics().height() + 2));
}

void DriveListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        sizeCells();
    QListWidget::changeEvent(event);
}

void DriveListView::mousePressEvent(QMouseEvent* event)
{
    if (!itemAt(event->position().toPoint()))
        clearSelection();
    QListWidget::mousePressEvent(event);
}

FolderTreeView::FolderTreeView(QWidget* parent) : QTreeView(parent) {}

void FolderTreeView::mousePressEvent(QMouseEvent* event)
{
    // A double click arrives as press, release, double-click, release: only
    // the first press is a click.
    if (event->button() == Qt::LeftButton)
        emit leftClicked();
    QTreeView::mousePressEvent(event);
}

void FolderTreeView::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {}

OptionBox::OptionBox(QWidget* parent) : QCheckBox(parent) {}

void OptionBox::changeEvent(QEvent* event)
{
    QCheckBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitCaption();
}

void OptionBox::resizeEvent(QResizeEvent* event)
{
    QCheckBox::resizeEvent(event);
    fitCaption();
}

void OptionBox::fitCaption()
{
    if (fitting_)
        return;
    fitting_ = true;
    const auto captionWidth = [this](const QFont& font) {
        return QFontMetrics(font).size(Qt::TextShowMnemonic, text()).width();
    };
    // What the box needs besides its caption: the indicator and the gap.
    const int room = width() - (sizeHint().width() - captionWidth(font()));
    QFont fitted = font();
    for (int tenths = 0; tenths >= -10; --tenths) {
        fitted.setLetterSpacing(QFont::AbsoluteSpacing, tenths / 10.0);
        if (captionWidth(fitted) <= room)
            break;
    }
    if (fitted.letterSpacing() != font().letterSpacing())
        setFont(fitted);
    fitting_ = false;
}

RoundedShape::RoundedShape(QWidget* parent) : QWidget(parent) {}

void RoundedShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor face = palette().color(QPalette::Button);
    painter.setPen(face);
    painter.setBrush(face);
    const qreal radius = height() / 4.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace app
