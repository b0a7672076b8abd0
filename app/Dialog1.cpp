#include "app/Dialog1.h"
#include "ui_Dialog1.h"

#include "app/Artwork.h"
#include "app/Language.h"
#include "app/Widgets.h"

#include <QKeyEvent>
#include <QScreen>

TOKBottomDlg::TOKBottomDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TOKBottomDlg>())
{
    ui->setupUi(this);
    setFixedSize(313, 114);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setFont(app::arialFont(11));
    ui->StaticText1->setFont(app::arialFont(13));
    ui->StaticText3->setFont(app::arialFont(13));
    ui->Image1->setPixmap(app::artwork(QStringLiteral(":/about-logo.svg"), QSize(128, 54)));
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TOKBottomDlg::~TOKBottomDlg() = default;

void TOKBottomDlg::FormActivate()
{
    using text::Table;
    setWindowTitle(QString::fromUtf8(text::lookup(Table::AboutTexts, Language, 1).data()));
    ui->StaticText1->setText(QString::fromUtf8(text::lookup(Table::AboutTexts, Language, 2).data()));
    ui->StaticText2->setText(QString::fromUtf8(text::lookup(Table::AboutTexts, Language, 3).data()));
    ui->StaticText3->setText(QString::fromUtf8(text::lookup(Table::AboutTexts, Language, 4).data()));
}

void TOKBottomDlg::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
    // Centred on the screen the first time; afterwards it comes back where it was.
    if (!placed_) {
        placed_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    ui->OKBtn->setFocus();
}

void TOKBottomDlg::keyPressEvent(QKeyEvent* event)
{
    // The box has no cancel button, so Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
