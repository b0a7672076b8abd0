#include "app/AboutBox.h"
#include "ui_AboutBox.h"

#include "app/Artwork.h"
#include "app/Fonts.h"
#include "app/ScreenPlacement.h"
#include "app/TableText.h"

#include <QKeyEvent>

AboutBox::AboutBox(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutBox>())
{
    ui_->setupUi(this);
    setFixedSize(313, 114);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setFont(app::arialFont(11));
    ui_->productLine->setFont(app::arialFont(13));
    ui_->addressLine->setFont(app::arialFont(13));
    ui_->logo->setPixmap(app::artwork(QStringLiteral(":/about-logo.svg"), QSize(128, 54)));
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

AboutBox::~AboutBox() = default;

int AboutBox::showIn(text::LanguageId language)
{
    language_ = language;
    return exec();
}

// The texts are written each time the box is shown, so it always speaks the
// language in force.
void AboutBox::applyLanguage()
{
    using text::Table;
    setWindowTitle(app::tableText(Table::AboutTexts, language_, 1));
    ui_->productLine->setText(app::tableText(Table::AboutTexts, language_, 2));
    ui_->versionLine->setText(app::tableText(Table::AboutTexts, language_, 3));
    ui_->addressLine->setText(app::tableText(Table::AboutTexts, language_, 4));
}

void AboutBox::showEvent(QShowEvent* event)
{
    applyLanguage();
    QDialog::showEvent(event);
    // Centred on the screen the first time; afterwards it comes back where it was.
    if (!placed_) {
        placed_ = true;
        app::centreOnScreen(*this);
    }
    ui_->okButton->setFocus();
}

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    // The box has no cancel button, so Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
