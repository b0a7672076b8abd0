#include "app/DriveListView.h"

#include "app/CaptionLines.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

namespace app {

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

} // namespace app
